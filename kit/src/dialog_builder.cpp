/*
 * Turns layout XML, from a skin file or a string, into a tree of controls. The text is parsed into
 * XmlNode trees, which are cached for skin files, and a Builder then walks the tree. Resource
 * elements fill the manager with fonts and class defaults, window attributes go to the
 * DialogBuilder, and other elements become controls through a factory table. The walk follows
 * document order, so resources must stand before the control that uses them. A failure at any
 * depth returns null up the chain, with the reason in error_.
 */
#include "kit/dialog_builder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/application.h"
#include "kit/combo.h"
#include "kit/containers.h"
#include "kit/controls.h"
#include "kit/edit.h"
#include "kit/lists.h"
#include "kit/menu.h"
#include "kit/paint_manager.h"
#include "layout_defaults.h"
#include "utf.h"
#include "values.h"

namespace kit {
namespace {

// A copy of the parsed element that does not depend on the pugixml document, which is destroyed
// when ParseXml returns. This is what allows a tree to stay in the cache.
struct XmlNode {
  std::u16string name;  // lower case
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  std::vector<XmlNode> children;
  // Ignores case and returns the first match. A missing attribute gives an empty string, so
  // callers cannot tell it from an empty one.
  std::u16string Attribute(std::u16string_view key) const {
    for (const auto& [k, v] : attributes)
      if (detail::EqualsNoCase(k, key)) return v;
    return {};
  }
};

std::string Narrow(const std::u16string& text) { return detail::Utf16ToUtf8(text); }

// Element names are lowered here because later lookups compare them exactly; attribute names keep
// their case. Text and comments are dropped. The recursion fills only the new child's own vectors,
// so the reference to it stays valid.
void CopyElement(const pugi::xml_node& element, XmlNode& node) {
  node.name = detail::ToLower(detail::Utf8ToUtf16(element.name()));
  for (const pugi::xml_attribute& a : element.attributes())
    node.attributes.emplace_back(detail::Utf8ToUtf16(a.name()), detail::Utf8ToUtf16(a.value()));
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    node.children.emplace_back();
    CopyElement(child, node.children.back());
  }
}

int LineOf(std::string_view text, std::ptrdiff_t offset) {
  const auto end = static_cast<std::size_t>(
      std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size())));
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n'));
}

bool ParseXml(std::string_view text, XmlNode& root, std::string& error) {
  pugi::xml_document document;
  // Entities other than the five predefined ones are never expanded, and no external file is read.
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) {
    error = "XML error at line " + std::to_string(LineOf(text, parsed.offset)) + ": " +
            parsed.description();
    return false;
  }
  pugi::xml_node element;
  // pugixml accepts several top-level elements, so the rule of exactly one root is enforced here.
  // The output node is filled only after these checks and stays untouched on failure.
  for (const pugi::xml_node& child : document.children()) {
    if (child.type() != pugi::node_element) continue;
    if (element) {
      error = "more than one root element";
      return false;
    }
    element = child;
  }
  if (!element) {
    error = "no root element";
    return false;
  }
  CopyElement(element, root);
  return true;
}

// The parsed layout files of the current skin. A list builds its row layout once per row: an order
// of two thousand files read the file out of the archive and parsed it two thousand times, which
// took longer than building the rows. Kept until the skin changes; a file that cannot be read or
// parsed is not kept (its error is given again).
class ParsedSkinFiles {
 public:
  static ParsedSkinFiles& Instance() {
    static ParsedSkinFiles files;
    return files;
  }

  // The UI thread's (the lock only keeps a stray call from elsewhere safe). Null with `error`
  // empty when the skin has no such file, with the parser's message when it is not valid.
  std::shared_ptr<const XmlNode> Get(const std::string& file, std::string& error) {
    // Cleared first, so that null with an empty message can only mean that there was nothing to
    // read.
    error.clear();
    Application* app = Application::Instance();
    if (app == nullptr) return nullptr;
    // Held while the file is read and parsed. std::mutex is not recursive, so nothing called below
    // may come back into Get.
    std::lock_guard lock(mutex_);
    const std::uint64_t generation = app->SkinGeneration();
    // A new generation makes the whole cache stale, since the same path may now name different
    // content.
    if (generation != generation_) {
      files_.clear();
      generation_ = generation;
    }
    if (auto found = files_.find(file); found != files_.end()) return found->second;
    std::optional<std::string> text = app->ReadSkinFile(file);
    if (!text) return nullptr;
    auto root = std::make_shared<XmlNode>();
    if (!ParseXml(*text, *root, error)) {
      error = file + ": " + error;
      return nullptr;
    }
    // The caller shares ownership, so a tree still being built from survives if a later Get, for
    // an include, empties the map.
    files_.emplace(file, root);
    return root;
  }

 private:
  std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::map<std::string, std::shared_ptr<const XmlNode>> files_;
};

using Factory = std::function<std::unique_ptr<Control>()>;

// Keys must be lower case, because they are looked up with the lowered element name. An element
// missing from this table is a build error. "label" and "text" create the same class.
const std::map<std::u16string, Factory>& Factories() {
  static const std::map<std::u16string, Factory> factories = {
      {u"control", [] { return std::make_unique<Control>(); }},
      {u"container", [] { return std::make_unique<Container>(); }},
      {u"verticallayout", [] { return std::make_unique<VerticalLayout>(); }},
      {u"horizontallayout", [] { return std::make_unique<HorizontalLayout>(); }},
      {u"tablayout", [] { return std::make_unique<TabLayout>(); }},
      {u"label", [] { return std::make_unique<Label>(); }},
      {u"text", [] { return std::make_unique<Label>(); }},
      {u"button", [] { return std::make_unique<Button>(); }},
      {u"edit", [] { return std::make_unique<Edit>(); }},
      {u"combo", [] { return std::make_unique<Combo>(); }},
      {u"list", [] { return std::make_unique<List>(); }},
      {u"listheader", [] { return std::make_unique<ListHeader>(); }},
      {u"listheaderitem", [] { return std::make_unique<ListHeaderItem>(); }},
      {u"listcontainerelement", [] { return std::make_unique<ListContainerElement>(); }},
      {u"listlabelelement", [] { return std::make_unique<ListLabelElement>(); }},
      {u"progress", [] { return std::make_unique<Progress>(); }},
      {u"loading", [] { return std::make_unique<LoadingSpinner>(); }},
      {u"menu", [] { return std::make_unique<MenuRoot>(); }},
      {u"menuelement", [] { return std::make_unique<MenuElement>(); }},
  };
  return factories;
}

// These elements create no control. They may stand beside the root control in a window, and an
// included file may hold nothing else at its top level.
bool IsResourceElement(std::u16string_view name) {
  return name == u"font" || name == u"default" || name == u"include" || name == u"image" ||
         name == u"style";
}

// Builds one tree. It keeps references to the caller's manager, window attributes and error text,
// so these must outlive it.
class Builder {
 public:
  Builder(PaintManager& manager, DialogBuilder::WindowAttributes& window, std::string& error)
      : manager_(manager), window_(window), error_(error) {}

  std::unique_ptr<Control> BuildFile(const XmlNode& root, const std::string& fileName) {
    // A layout may also start directly with a control; the window attributes then keep their
    // previous values.
    if (root.name != u"window") return BuildControl(root);
    ReadWindowAttributes(root);
    std::unique_ptr<Control> control;
    for (const XmlNode& child : root.children) {
      if (IsResourceElement(child.name)) {
        // Takes effect at once. A class default that follows the root control comes too late, as
        // BuildControl has already applied the defaults.
        if (!ReadResource(child, 0)) return nullptr;
        continue;
      }
      if (control) {
        error_ = fileName + ": more than one root control";
        return nullptr;
      }
      control = BuildControl(child);
      if (!control) return nullptr;
    }
    if (!control) error_ = fileName + ": no root control";
    return control;
  }

 private:
  void ReadWindowAttributes(const XmlNode& node) {
    // Starts from fresh defaults and replaces the old set at the end, so nothing from an earlier
    // window layout carries over. Unknown attributes are skipped.
    DialogBuilder::WindowAttributes w;
    for (const auto& [k, v] : node.attributes) {
      const std::u16string key = detail::ToLower(k);
      const std::u16string& value = v;
      if (key == u"size")
        w.size = detail::ParseSize(value);
      else if (key == u"caption")
        w.caption = detail::ParseRect(value);
      else if (key == u"roundcorner")
        w.roundCorner = detail::ParseSize(value);
      else if (key == u"shadowimage")
        w.shadowImage = value;
      else if (key == u"shadowsize")
        w.shadowSize = detail::ParseInt(value);
      else if (key == u"bktrans")
        w.bkTrans = detail::ParseBool(value);
      else if (key == u"bkcolor")
        w.bkColor = detail::ParseColor(value).value_or(0);
      else if (key == u"bordercolor")
        w.borderColor = detail::ParseColor(value).value_or(w.borderColor);
    }
    window_ = w;
  }

  // Returns false only with error_ set, which stops the build. The depth counts the includes
  // around the node.
  bool ReadResource(const XmlNode& node, int depth) {
    if (node.name == u"font") {
      FontInfo font;
      font.face = node.Attribute(u"name");
      font.size = detail::ParseInt(node.Attribute(u"size"), 13);
      font.bold = detail::ParseBool(node.Attribute(u"bold"));
      font.underline = detail::ParseBool(node.Attribute(u"underline"));
      font.italic = detail::ParseBool(node.Attribute(u"italic"));
      // The fallback of -1 turns a missing id into an error, while 0 remains a valid id.
      const int id = detail::ParseInt(node.Attribute(u"id"), -1);
      if (id < 0) {
        error_ = "a Font without id";
        return false;
      }
      manager_.AddFont(id, font, detail::ParseBool(node.Attribute(u"default")));
      return true;
    }
    if (node.name == u"default") {
      const std::u16string cls = detail::ToLower(node.Attribute(u"name"));
      // The value is a whole attribute list, parsed later for each control of that class. The
      // lowered key matches XmlNode::name, and a later entry for the same class replaces the
      // earlier one.
      if (!cls.empty()) manager_.Defaults().byClass[cls] = node.Attribute(u"value");
      return true;
    }
    if (node.name == u"include") {
      const std::string file = detail::NormalizeSkinPath(node.Attribute(u"source"));
      // The first include has depth 0, so nine nested files load and the tenth is refused. This
      // also ends the recursion when a file includes itself.
      if (depth > 8) {
        error_ = "includes nested too deeply: " + file;
        return false;
      }
      std::string error;
      const std::shared_ptr<const XmlNode> included = ParsedSkinFiles::Instance().Get(file, error);
      if (!included) {
        error_ = error.empty() ? "include not found: " + file : error;
        return false;
      }
      const XmlNode& root = *included;
      // Only the children are checked; the name of the included file's root element does not
      // matter.
      for (const XmlNode& child : root.children) {
        if (!IsResourceElement(child.name)) {
          error_ = file + ": element <" + Narrow(child.name) + "> not allowed in an included file";
          return false;
        }
        if (!ReadResource(child, depth + 1)) return false;
      }
      return true;
    }
    return true;  // image/style declarations: pictures are loaded on first use
  }

  // Applies the class defaults, then the element's own attributes, then adds the children. This
  // order lets an attribute override the default of the same name. On failure the unique_ptr frees
  // the part of the tree already built.
  std::unique_ptr<Control> BuildControl(const XmlNode& node) {
    auto factory = Factories().find(node.name);
    if (factory == Factories().end()) {
      error_ = "unknown element <" + Narrow(node.name) + ">";
      return nullptr;
    }
    std::unique_ptr<Control> control = factory->second();
    auto defaults = manager_.Defaults().byClass.find(node.name);
    if (defaults != manager_.Defaults().byClass.end())
      control->ApplyAttributeList(defaults->second);
    for (const auto& [k, v] : node.attributes) control->SetAttribute(k, v);

    // Null for a control that cannot hold children, which is an error only if the element has
    // some.
    auto* container = dynamic_cast<Container*>(control.get());
    for (const XmlNode& childNode : node.children) {
      if (!container) {
        error_ = "<" + Narrow(node.name) + "> cannot hold <" + Narrow(childNode.name) + ">";
        return nullptr;
      }
      std::unique_ptr<Control> child = BuildControl(childNode);
      if (!child) return nullptr;
      if (auto* list = dynamic_cast<List*>(container)) {
        // Headers go to the list through AddHeader rather than among its rows. The cast pointer is
        // the same object, so child gives it up before the new unique_ptr takes it, or it would be
        // deleted twice.
        if (auto* header = dynamic_cast<ListHeader*>(child.get())) {
          child.release();
          list->AddHeader(std::unique_ptr<ListHeader>(header));
          continue;
        }
        list->Add(std::move(child));
      } else if (auto* combo = dynamic_cast<Combo*>(container)) {
        // Checked before the release, so a refused entry still belongs to child and is freed on
        // return.
        auto* element = dynamic_cast<ListLabelElement*>(child.get());
        if (!element) {
          error_ = "a Combo holds ListLabelElement entries only";
          return nullptr;
        }
        child.release();
        combo->Add(std::unique_ptr<ListLabelElement>(element));
      } else {
        container->Add(std::move(child));
      }
    }
    // Re-apply tab selection now that the items exist.
    if (auto* tab = dynamic_cast<TabLayout*>(control.get())) {
      // The attribute loop above ran while the tab layout was still empty.
      const std::u16string sel = node.Attribute(u"selectedid");
      if (!sel.empty()) tab->SetAttribute(u"selectedid", sel);
    }
    return control;
  }

  PaintManager& manager_;
  DialogBuilder::WindowAttributes& window_;
  std::string& error_;
};

}  // namespace

std::unique_ptr<Control> DialogBuilder::Create(std::u16string_view layoutFile,
                                               PaintManager& manager) {
  // Cleared so that a successful build leaves no message from an earlier one.
  error_.clear();
  const std::string file = detail::NormalizeSkinPath(layoutFile);
  Application* app = Application::Instance();
  if (!app || !app->HasSkin()) {
    error_ = "no skin archive";
    return nullptr;
  }
  std::string error;
  // Holding this pointer keeps the cached tree alive for the whole build.
  const std::shared_ptr<const XmlNode> root = ParsedSkinFiles::Instance().Get(file, error);
  if (!root) {
    error_ = error.empty() ? "layout not found: " + file : error;
    return nullptr;
  }
  Builder builder(manager, window_, error_);
  return builder.BuildFile(*root, file);
}

// The text itself is parsed anew on each call and needs no skin, but its includes are still read
// from the skin. "(xml)" takes the place of the file name in messages.
std::unique_ptr<Control> DialogBuilder::CreateFromXml(std::string_view xml, PaintManager& manager) {
  error_.clear();
  XmlNode root;
  if (!ParseXml(xml, root, error_)) {
    error_ = "(xml): " + error_;
    return nullptr;
  }
  Builder builder(manager, window_, error_);
  return builder.BuildFile(root, "(xml)");
}

}  // namespace kit

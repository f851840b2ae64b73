#include "kit/dialog_builder.h"

#include <QXmlStreamReader>

#include <functional>
#include <map>
#include <vector>

#include "kit/application.h"
#include "kit/containers.h"
#include "kit/controls.h"
#include "kit/lists.h"
#include "kit/menu.h"
#include "kit/paint_manager.h"
#include "layout_defaults.h"
#include "values.h"

namespace kit {
namespace {

struct XmlNode {
  QString name;  // lower case
  std::vector<std::pair<QString, QString>> attributes;
  std::vector<XmlNode> children;
  QString Attribute(const char* key) const {
    for (const auto& [k, v] : attributes)
      if (k.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) return v;
    return {};
  }
};

bool ParseXml(std::string_view text, XmlNode& root, std::string& error) {
  QXmlStreamReader reader(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  std::vector<XmlNode*> stack;
  bool haveRoot = false;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      XmlNode node;
      node.name = reader.name().toString().toLower();
      for (const QXmlStreamAttribute& a : reader.attributes())
        node.attributes.emplace_back(a.name().toString(), a.value().toString());
      if (stack.empty()) {
        if (haveRoot) {
          error = "more than one root element";
          return false;
        }
        root = std::move(node);
        haveRoot = true;
        stack.push_back(&root);
      } else {
        stack.back()->children.push_back(std::move(node));
        stack.push_back(&stack.back()->children.back());
      }
    } else if (reader.isEndElement()) {
      if (!stack.empty()) stack.pop_back();
    }
  }
  if (reader.hasError()) {
    error = "XML error at line " + std::to_string(reader.lineNumber()) + ": " +
            reader.errorString().toStdString();
    return false;
  }
  if (!haveRoot) {
    error = "no root element";
    return false;
  }
  return true;
}

using Factory = std::function<std::unique_ptr<Control>()>;

const std::map<QString, Factory>& Factories() {
  static const std::map<QString, Factory> factories = {
      {"control", [] { return std::make_unique<Control>(); }},
      {"container", [] { return std::make_unique<Container>(); }},
      {"verticallayout", [] { return std::make_unique<VerticalLayout>(); }},
      {"horizontallayout", [] { return std::make_unique<HorizontalLayout>(); }},
      {"tablayout", [] { return std::make_unique<TabLayout>(); }},
      {"label", [] { return std::make_unique<Label>(); }},
      {"text", [] { return std::make_unique<Label>(); }},
      {"button", [] { return std::make_unique<Button>(); }},
      {"edit", [] { return std::make_unique<Edit>(); }},
      {"combo", [] { return std::make_unique<Combo>(); }},
      {"list", [] { return std::make_unique<List>(); }},
      {"listheader", [] { return std::make_unique<ListHeader>(); }},
      {"listheaderitem", [] { return std::make_unique<ListHeaderItem>(); }},
      {"listcontainerelement", [] { return std::make_unique<ListContainerElement>(); }},
      {"listlabelelement", [] { return std::make_unique<ListLabelElement>(); }},
      {"progress", [] { return std::make_unique<Progress>(); }},
      {"loading", [] { return std::make_unique<LoadingSpinner>(); }},
      {"menu", [] { return std::make_unique<MenuRoot>(); }},
      {"menuelement", [] { return std::make_unique<MenuElement>(); }},
  };
  return factories;
}

bool IsResourceElement(const QString& name) {
  return name == u"font" || name == u"default" || name == u"include" || name == u"image" ||
         name == u"style";
}

class Builder {
 public:
  Builder(PaintManager& manager, DialogBuilder::WindowAttributes& window, std::string& error)
      : manager_(manager), window_(window), error_(error) {}

  std::unique_ptr<Control> BuildFile(std::string_view xml, const std::string& fileName) {
    XmlNode root;
    if (!ParseXml(xml, root, error_)) {
      error_ = fileName + ": " + error_;
      return nullptr;
    }
    if (root.name != u"window") return BuildControl(root);
    ReadWindowAttributes(root);
    std::unique_ptr<Control> control;
    for (const XmlNode& child : root.children) {
      if (IsResourceElement(child.name)) {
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
    DialogBuilder::WindowAttributes w;
    for (const auto& [k, v] : node.attributes) {
      const QString key = k.toLower();
      const std::u16string value = detail::FromQt(v);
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

  bool ReadResource(const XmlNode& node, int depth) {
    if (node.name == u"font") {
      FontInfo font;
      font.face = detail::FromQt(node.Attribute("name"));
      font.size = detail::ParseInt(detail::FromQt(node.Attribute("size")), 13);
      font.bold = detail::ParseBool(detail::FromQt(node.Attribute("bold")));
      font.underline = detail::ParseBool(detail::FromQt(node.Attribute("underline")));
      font.italic = detail::ParseBool(detail::FromQt(node.Attribute("italic")));
      const int id = detail::ParseInt(detail::FromQt(node.Attribute("id")), -1);
      if (id < 0) {
        error_ = "a Font without id";
        return false;
      }
      manager_.AddFont(id, font, detail::ParseBool(detail::FromQt(node.Attribute("default"))));
      return true;
    }
    if (node.name == u"default") {
      const QString cls = node.Attribute("name").toLower();
      if (!cls.isEmpty())
        manager_.Defaults().byClass[detail::FromQt(cls)] = detail::FromQt(node.Attribute("value"));
      return true;
    }
    if (node.name == u"include") {
      const std::string file = detail::NormalizeSkinPath(detail::FromQt(node.Attribute("source")));
      if (depth > 8) {
        error_ = "includes nested too deeply: " + file;
        return false;
      }
      Application* app = Application::Instance();
      std::optional<std::string> text = app ? app->ReadSkinFile(file) : std::nullopt;
      if (!text) {
        error_ = "include not found: " + file;
        return false;
      }
      XmlNode root;
      if (!ParseXml(*text, root, error_)) {
        error_ = file + ": " + error_;
        return false;
      }
      for (const XmlNode& child : root.children) {
        if (!IsResourceElement(child.name)) {
          error_ =
              file + ": element <" + child.name.toStdString() + "> not allowed in an included file";
          return false;
        }
        if (!ReadResource(child, depth + 1)) return false;
      }
      return true;
    }
    return true;  // image/style declarations: pictures are loaded on first use
  }

  std::unique_ptr<Control> BuildControl(const XmlNode& node) {
    auto factory = Factories().find(node.name);
    if (factory == Factories().end()) {
      error_ = "unknown element <" + node.name.toStdString() + ">";
      return nullptr;
    }
    std::unique_ptr<Control> control = factory->second();
    auto defaults = manager_.Defaults().byClass.find(detail::FromQt(node.name));
    if (defaults != manager_.Defaults().byClass.end())
      control->ApplyAttributeList(defaults->second);
    for (const auto& [k, v] : node.attributes)
      control->SetAttribute(detail::FromQt(k), detail::FromQt(v));

    auto* container = dynamic_cast<Container*>(control.get());
    for (const XmlNode& childNode : node.children) {
      if (!container) {
        error_ =
            "<" + node.name.toStdString() + "> cannot hold <" + childNode.name.toStdString() + ">";
        return nullptr;
      }
      std::unique_ptr<Control> child = BuildControl(childNode);
      if (!child) return nullptr;
      if (auto* list = dynamic_cast<List*>(container)) {
        if (auto* header = dynamic_cast<ListHeader*>(child.get())) {
          child.release();
          list->AddHeader(std::unique_ptr<ListHeader>(header));
          continue;
        }
        list->Add(std::move(child));
      } else if (auto* combo = dynamic_cast<Combo*>(container)) {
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
      const QString sel = node.Attribute("selectedid");
      if (!sel.isEmpty()) tab->SetAttribute(u"selectedid", detail::FromQt(sel));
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
  error_.clear();
  const std::string file = detail::NormalizeSkinPath(layoutFile);
  Application* app = Application::Instance();
  if (!app || !app->HasSkin()) {
    error_ = "no skin archive";
    return nullptr;
  }
  std::optional<std::string> text = app->ReadSkinFile(file);
  if (!text) {
    error_ = "layout not found: " + file;
    return nullptr;
  }
  Builder builder(manager, window_, error_);
  return builder.BuildFile(*text, file);
}

std::unique_ptr<Control> DialogBuilder::CreateFromXml(std::string_view xml, PaintManager& manager) {
  error_.clear();
  Builder builder(manager, window_, error_);
  return builder.BuildFile(xml, "(xml)");
}

}  // namespace kit

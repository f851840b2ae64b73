#include "kit/paint_manager.h"

#include <QImage>
#include <QPainter>
#include <functional>

#include "image_cache.h"
#include "kit/containers.h"
#include "kit/control.h"
#include "kit/window.h"
#include "layout_defaults.h"
#include "values.h"

namespace kit {

PaintManager::PaintManager(WindowImplBase* window)
    : window_(window),
      images_(std::make_unique<detail::ImageCache>()),
      defaults_(std::make_unique<detail::LayoutDefaults>()) {}

PaintManager::~PaintManager() {
  // The tree goes first: its controls still reach this manager while they are destroyed.
  root_.reset();
}

namespace {

Control* FindIn(Control* control, std::u16string_view name) {
  if (!control) return nullptr;
  if (detail::EqualsNoCase(control->GetName(), name)) return control;
  if (auto* container = dynamic_cast<Container*>(control)) {
    for (int i = 0; i < container->Container::GetCount(); ++i) {
      if (Control* found = FindIn(container->Container::GetItemAt(i), name)) return found;
    }
  }
  return nullptr;
}

}  // namespace

Control* PaintManager::FindControl(std::u16string_view name) const {
  if (name.empty()) return nullptr;
  return FindIn(root_.get(), name);
}

Control* PaintManager::FindSubControlByName(Control* parent, std::u16string_view name) const {
  if (name.empty()) return nullptr;
  return FindIn(parent, name);
}

bool PaintManager::AddImageFromBytes(const std::u16string& name, std::string_view bytes,
                                     std::uint32_t transparentBackgroundArgb) {
  if (name.empty() || bytes.empty()) return false;
  QImage decoded;
  if (!decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size())))
    return false;
  // Transparent pixels take the given background, as the window's bitmaps have no alpha.
  QImage flat(decoded.size(), QImage::Format_ARGB32);
  flat.fill(detail::ToQColor(transparentBackgroundArgb));
  {
    QPainter painter(&flat);
    painter.drawImage(0, 0, decoded);
  }
  const bool added = images_->Add(detail::ToQt(name), std::move(flat));
  if (added && root_) {
    // Controls that show this name repaint with the new picture.
    std::function<void(Control*)> repaint = [&](Control* c) {
      c->Invalidate();
      if (auto* container = dynamic_cast<Container*>(c))
        for (int i = 0; i < container->Container::GetCount(); ++i)
          repaint(container->Container::GetItemAt(i));
    };
    repaint(root_.get());
  }
  return added;
}

bool PaintManager::RemoveImage(std::u16string_view name) {
  return images_->Remove(detail::ToQt(name));
}

bool PaintManager::HasImage(std::u16string_view name) const {
  return images_->Has(detail::ToQt(name));
}

void PaintManager::SendNotify(Control* sender, std::u16string_view type, WParam wParam,
                              LParam lParam) {
  if (!window_) return;
  TNotifyUI msg{std::u16string(type), sender, wParam, lParam};
  window_->Notify(msg);
}

void PaintManager::AddFont(int id, FontInfo font, bool isDefault) {
  fonts_[id] = std::move(font);
  if (isDefault || defaultFont_ < 0) defaultFont_ = isDefault ? id : defaultFont_;
}

std::optional<FontInfo> PaintManager::GetFont(int id) const {
  auto it = fonts_.find(id);
  if (it != fonts_.end()) return it->second;
  it = fonts_.find(defaultFont_);
  if (it != fonts_.end()) return it->second;
  return std::nullopt;
}

FontLookup PaintManager::Fonts() const {
  // The lookup copies the table so that it stays valid on its own.
  auto table = fonts_;
  return [table](int id) -> std::optional<FontInfo> {
    auto it = table.find(id);
    if (it == table.end()) return std::nullopt;
    return it->second;
  };
}

void PaintManager::AttachRoot(std::unique_ptr<Control> root) {
  root_.reset();
  if (!root) return;
  root->Attach(this, nullptr);
  root_ = std::move(root);
  Relayout();
}

std::unique_ptr<Control> PaintManager::DetachRoot() { return std::move(root_); }

void PaintManager::SetClientRect(Rect rect) {
  clientRect_ = rect;
  Relayout();
}

void PaintManager::Relayout() {
  if (!root_ || clientRect_.IsEmpty()) return;
  if (inLayout_) {
    // A change made while laying out (a tab page shown) asks for one more pass.
    layoutAgain_ = true;
    return;
  }
  inLayout_ = true;
  for (int pass = 0; pass < 4; ++pass) {
    layoutAgain_ = false;
    root_->SetPos(clientRect_);
    if (!layoutAgain_) break;
  }
  inLayout_ = false;
}

void PaintManager::ForgetControl(const Control* control) {
  if (capture_ == control) capture_ = nullptr;
}

}  // namespace kit

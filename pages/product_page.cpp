// The product page: name, the version and plugin lists with the price of the current choice,
// gift, help, the offered payment buttons and the picture carousel. UI thread only.
#include <cstdio>

#include "kit/kit.h"
#include "pages/json_read.h"
#include "pages/main_window_base.h"
#include "pages/skin_names.h"
#include "pages/text_format.h"
#include "platform/text.h"
#include "store/json_number.h"

namespace pages {
namespace {

using nlohmann::json;

// Fills a drop-down list from item entries; returns the id of the last entry marked default.
// Entries that are not objects with a string `product` and a numeric `id` are skipped.
std::optional<std::int32_t> FillEntryList(kit::Combo& combo, const json& entries) {
  std::optional<std::int32_t> defaultId;
  int defaultPosition = -1;
  int position = 0;
  for (const json& entry : entries) {
    const std::string* product = StringMember(entry, "product");
    const json* id = NumberMember(entry, "id");
    if (product == nullptr || id == nullptr) {
      continue;
    }
    auto element = std::make_unique<kit::ListLabelElement>();
    element->SetText(platform::FromUtf8(*product));
    element->SetAttribute(u"height", u"30");
    const std::int32_t entryId = store::ToInt32(*id);
    element->SetTag(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(entryId)));
    const json* isDefault = Member(entry, "default");
    if (isDefault != nullptr && isDefault->is_boolean() && isDefault->get<bool>()) {
      defaultPosition = position;
      defaultId = entryId;
    }
    combo.Add(std::move(element));
    ++position;
  }
  if (position > 0) {
    // Selecting notifies "itemselect", which re-reads the selection and shows the price.
    combo.SelectItem(defaultPosition >= 0 ? defaultPosition : 0, false);
  }
  return defaultId;
}

// The first entry whose id equals the tag; entries that are not objects or whose id is not a
// number never match.
const json* FindEntryById(const json* entries, std::int32_t id) {
  if (entries == nullptr || !entries->is_array()) {
    return nullptr;
  }
  for (const json& entry : *entries) {
    const json* entryId = NumberMember(entry, "id");
    if (entryId != nullptr && store::ToInt32(*entryId) == id) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

void MainWindowBase::FillProductPage() {
  const auto document = state_.Product();
  const json* data = ProductData(*document);
  if (data == nullptr) {
    return;
  }
  state_.price = 0.0f;

  std::u16string name;
  if (const std::string* title = StringMember(*data, "title")) {
    name = platform::FromUtf8(*title);
  }
  SetControlText(skin::kName, name + u"和修改器");
  if (priceLabel_ != nullptr) {
    priceLabel_->SetText(u"-");
  }

  if (const json* options = Member(*data, "options")) {
    const json* wxpay = Member(*options, "wxpay");
    const json* alipay = Member(*options, "alipay");
    if (wxpay != nullptr && wxpay->is_boolean() && alipay != nullptr && alipay->is_boolean()) {
      if (!wxpay->get<bool>()) {
        if (auto* button = Find<kit::Control>(skin::kWxpayButton)) button->SetVisible(false);
      }
      if (!alipay->get<bool>()) {
        if (auto* button = Find<kit::Control>(skin::kAlipayButton)) button->SetVisible(false);
      }
    }
  }

  if (auto* versions = Find<kit::Combo>(skin::kVersion)) {
    if (const json* items = Member(*data, "items"); items != nullptr && items->is_array()) {
      if (auto id = FillEntryList(*versions, *items)) {
        state_.productid = *id;
      }
    }
  }

  const json* plugins = Member(*data, "plugins");
  if (plugins != nullptr && plugins->is_array() && !plugins->empty()) {
    if (auto* flags = Find<kit::Control>(skin::kPluginFlags)) flags->SetVisible(true);
    if (auto* list = Find<kit::Combo>(skin::kPlugins)) {
      if (auto id = FillEntryList(*list, *plugins)) {
        state_.pluginid = *id;
      }
    }
  }

  if (const std::string* gift = StringMember(*data, "gift")) {
    if (auto* flags = Find<kit::Control>(skin::kGiftFlags)) flags->SetVisible(true);
    SetControlText(skin::kGift, platform::FromUtf8(*gift));
  }
  if (const std::string* help = StringMember(*data, "help")) {
    SetControlText(skin::kHelp, platform::FromUtf8(*help));
  }
}

void MainWindowBase::ReadSelection() {
  if (priceLabel_ != nullptr) {
    priceLabel_->SetText(u"-");
  }
  // The sum is kept in 32-bit floating point, as the price is.
  float price = 0.0f;
  const auto document = state_.Product();
  const json* data = ProductData(*document);

  auto addSelection = [&](std::u16string_view comboName, const char* key,
                          std::atomic<std::int32_t>& target) {
    auto* combo = Find<kit::Combo>(comboName);
    if (combo == nullptr || combo->GetCurSel() < 0 || data == nullptr) {
      return;
    }
    const auto tag = static_cast<std::intptr_t>(combo->GetSelectedTag());
    if (tag < 0) {
      return;
    }
    const json* match = FindEntryById(Member(*data, key), static_cast<std::int32_t>(tag));
    if (match == nullptr) {
      return;
    }
    if (const json* entryPrice = NumberMember(*match, "price")) {
      target = store::ToInt32(match->at("id"));
      price = price + entryPrice->get<float>();
    }
  };
  addSelection(skin::kVersion, "items", state_.productid);
  addSelection(skin::kPlugins, "plugins", state_.pluginid);

  state_.price = price;
  if (priceLabel_ != nullptr) {
    priceLabel_->SetText(TwoDecimals(static_cast<double>(price)));
  }
}

void MainWindowBase::OnSlideTimer() {
  const auto document = state_.Product();
  const json* data = ProductData(*document);
  const json* slides = data != nullptr ? Member(*data, "slides") : nullptr;
  const std::size_t count = slides != nullptr && slides->is_array() ? slides->size() : 0;

  std::uint32_t index = state_.slideIndex.load() + 1;
  if (index >= count) {
    index = 0;
  }
  state_.slideIndex = index;
  if (count == 0) {
    return;
  }
  const json& element = (*slides)[index];
  if (!element.is_string() || slide_ == nullptr) {
    return;  // a picture name that is not a text leaves the previous picture
  }
  slide_->SetAttribute(u"foreimage", u"file='Images\\Header\\" +
                                         platform::FromUtf8(element.get<std::string>()) + u"'");
}

}  // namespace pages

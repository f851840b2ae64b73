// The product page: name, the version and plugin lists with the price of the current choice,
// gift, help, the offered payment buttons and the picture carousel. UI thread only.
#include <cstdio>

#include "kit/kit.h"
#include "pages/client_values.h"
#include "pages/json_read.h"
#include "pages/product_page.h"
#include "pages/skin_names.h"
#include "pages/text_format.h"
#include "platform/digest.h"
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

ProductPage::ProductPage(PageContext context)
    : ctx_(context), fingerprintChecksum_(platform::Crc32(Client().fingerprint)) {}

ProductPage::~ProductPage() { JoinFetch(); }

void ProductPage::StartFetch() {
  fetchThread_ = std::thread([this] { FetchProduct(); });
}

void ProductPage::JoinFetch() {
  if (fetchThread_.joinable()) {
    fetchThread_.join();
  }
}

void ProductPage::StopSlides() {
  kit::ExpectUiThread("ProductPage::StopSlides");
  if (slideTimerStarted_) {
    ctx_.host.KillTimer(kSlideTimer);
    slideTimerStarted_ = false;
  }
}

void ProductPage::FillProductPage() {
  kit::ExpectUiThread("ProductPage::FillProductPage");
  const auto document = ctx_.state.Product();
  const json* data = ProductData(*document);
  if (data == nullptr) {
    return;
  }
  ctx_.state.price = 0.0f;

  std::u16string name;
  if (const std::string* title = StringMember(*data, "title")) {
    name = platform::FromUtf8(*title);
  }
  ctx_.host.SetControlText(skin::kName, name + u"和修改器");
  // The label ends a name too long for it with "…": the whole name is its tool tip.
  if (auto* nameLabel = ctx_.host.Find<kit::Control>(skin::kName)) {
    nameLabel->SetToolTip(name + u"和修改器");
  }
  if (auto* priceLabel = ctx_.host.Find<kit::Control>(skin::kPrice)) {
    priceLabel->SetText(u"-");
  }

  if (const json* options = Member(*data, "options")) {
    const json* wxpay = Member(*options, "wxpay");
    const json* alipay = Member(*options, "alipay");
    if (wxpay != nullptr && wxpay->is_boolean() && alipay != nullptr && alipay->is_boolean()) {
      if (!wxpay->get<bool>()) {
        if (auto* button = ctx_.host.Find<kit::Control>(skin::kWxpayButton))
          button->SetVisible(false);
      }
      if (!alipay->get<bool>()) {
        if (auto* button = ctx_.host.Find<kit::Control>(skin::kAlipayButton))
          button->SetVisible(false);
      }
    }
  }

  if (auto* versions = ctx_.host.Find<kit::Combo>(skin::kVersion)) {
    if (const json* items = Member(*data, "items"); items != nullptr && items->is_array()) {
      if (auto id = FillEntryList(*versions, *items)) {
        ctx_.state.productid = *id;
      }
    }
  }

  const json* plugins = Member(*data, "plugins");
  if (plugins != nullptr && plugins->is_array() && !plugins->empty()) {
    if (auto* flags = ctx_.host.Find<kit::Control>(skin::kPluginFlags)) flags->SetVisible(true);
    if (auto* list = ctx_.host.Find<kit::Combo>(skin::kPlugins)) {
      if (auto id = FillEntryList(*list, *plugins)) {
        ctx_.state.pluginid = *id;
      }
    }
  }

  if (const std::string* gift = StringMember(*data, "gift")) {
    if (auto* flags = ctx_.host.Find<kit::Control>(skin::kGiftFlags)) flags->SetVisible(true);
    ctx_.host.SetControlText(skin::kGift, platform::FromUtf8(*gift));
  }
  if (const std::string* help = StringMember(*data, "help")) {
    ctx_.host.SetControlText(skin::kHelp, platform::FromUtf8(*help));
  }
}

void ProductPage::ReadSelection() {
  kit::ExpectUiThread("ProductPage::ReadSelection");
  if (auto* priceLabel = ctx_.host.Find<kit::Control>(skin::kPrice)) {
    priceLabel->SetText(u"-");
  }
  // The sum is kept in 32-bit floating point, as the price is.
  float price = 0.0f;
  const auto document = ctx_.state.Product();
  const json* data = ProductData(*document);

  auto addSelection = [&](std::u16string_view comboName, const char* key,
                          std::atomic<std::int32_t>& target) {
    auto* combo = ctx_.host.Find<kit::Combo>(comboName);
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
  addSelection(skin::kVersion, "items", ctx_.state.productid);
  addSelection(skin::kPlugins, "plugins", ctx_.state.pluginid);

  ctx_.state.price = price;
  if (auto* priceLabel = ctx_.host.Find<kit::Control>(skin::kPrice)) {
    priceLabel->SetText(TwoDecimals(static_cast<double>(price)));
  }
  // "查看详情" has no action of its own: it tells the chosen plugin, to the pointer as a tool tip
  // and to a screen reader as the button's description.
  auto* plugins = ctx_.host.Find<kit::Combo>(skin::kPlugins);
  if (auto* detail = ctx_.host.Find<kit::Control>(skin::kPluginDetail)) {
    detail->SetToolTip(plugins != nullptr ? plugins->GetText() : std::u16string());
  }
}

void ProductPage::OnSlideTimer() {
  kit::ExpectUiThread("ProductPage::OnSlideTimer");
  const auto document = ctx_.state.Product();
  const json* data = ProductData(*document);
  const json* slides = data != nullptr ? Member(*data, "slides") : nullptr;
  const std::size_t count = slides != nullptr && slides->is_array() ? slides->size() : 0;

  std::uint32_t index = ctx_.state.slideIndex.load() + 1;
  if (index >= count) {
    index = 0;
  }
  ctx_.state.slideIndex = index;
  if (count == 0) {
    return;
  }
  const json& element = (*slides)[index];
  auto* slide = ctx_.host.Find<kit::Control>(skin::kSlide);
  if (!element.is_string() || slide == nullptr) {
    return;  // a picture name that is not a text leaves the previous picture
  }
  slide->SetAttribute(u"foreimage", u"file='Images\\Header\\" +
                                        platform::FromUtf8(element.get<std::string>()) + u"'");
}

}  // namespace pages

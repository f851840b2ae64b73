// The payment page: the order-details line, order creation with the QR code and the amount,
// the failure reports, and the way back to the product page.
#include <string>

#include "kit/kit.h"
#include "pages/client_values.h"
#include "pages/json_read.h"
#include "pages/network_texts.h"
#include "pages/payment_page.h"
#include "pages/skin_names.h"
#include "pages/store_text.h"
#include "pages/text_format.h"
#include "platform/text.h"
#include "store/classify.h"
#include "store/endpoints.h"

namespace pages {
namespace {

// The head leaves a font and a colour tag open and the tail closes them in reverse order, so the
// two have to change together.
constexpr char16_t kDetailsHead[] = u"<f 11><c #07070d>订单详情：</c><c #ff0000>";
constexpr char16_t kDetailsTail[] = u"</c></f>";

// payby goes to the store with the order; name and icon are for the page.
struct PaywayTexts {
  const char* payby;
  const char16_t* name;
  const char16_t* icon;
};

PaywayTexts TextsOf(Payway payway) {
  if (payway == Payway::Wxpay) {
    return {"wxpay", u"微信支付", u"Images/wxpay.png"};
  }
  return {"alipay", u"支付宝支付", u"Images/alipay.png"};
}

}  // namespace

PaymentPage::PaymentPage(PageContext context, DownloadPage& downloads)
    : ctx_(context), downloads_(downloads) {}

// The thread runs on this object's members, so it has to end before they go. Nothing here sets
// closing; unless it is already set, or polling has ended by itself, the join keeps waiting.
PaymentPage::~PaymentPage() { JoinPolling(); }

std::u16string OrderDetailsLine(std::u16string_view itemText) {
  return std::u16string(kDetailsHead) + std::u16string(itemText) + kDetailsTail;
}

// Puts together title, plugin words and gift, and leaves the line in the state for ShowPayPage.
// Title "A", pluginid 3 and gift "B" give "A和修改器B".
void PaymentPage::BuildOrderDetails() {
  const auto document = ctx_.state.Product();
  const nlohmann::json* data = ProductData(*document);
  std::u16string item;
  // A title that is not a text leaves the details line without a product name rather than
  // abandoning the payment.
  if (const std::string* title = data != nullptr ? StringMember(*data, "title") : nullptr) {
    item = platform::FromUtf8(*title);
  }
  if (ctx_.state.pluginid.load() > 0) {
    item += u"和修改器";
  }
  if (const std::string* gift = data != nullptr ? StringMember(*data, "gift") : nullptr) {
    item += platform::FromUtf8(*gift);
  }
  ctx_.state.SetOrderDetails(OrderDetailsLine(item));
}

// Runs the whole payment step on the worker: page in waiting state, labels, order and QR image,
// then the result. The OnUi calls wait, so they take effect in this order, while the requests
// between them leave the UI thread free.
void PaymentPage::ShowPayPage(Payway payway) {
  if (ctx_.state.closing.load() != 0) {
    return;  // queued before the user quit (a double click): no order after the quit
  }
  const PaywayTexts way = TextsOf(payway);
  ctx_.host.OnUi([this] {
    // Stays disabled while the order is made; the last OnUi below enables it again after success
    // and failure alike.
    ctx_.host.SetControlEnabled(skin::kCloseButton, false);
    ctx_.host.SelectTab(skin::kQrWaiting);
    // From here the poller asks for the current order number, which may still be an earlier
    // order's until the new one has been created.
    ctx_.state.pollingSuspended = 0;
    ctx_.host.SelectTab(skin::kPaymentPage);
    if (auto* wait = ctx_.host.Find<kit::LoadingSpinner>(skin::kWaitIcon)) wait->Start();
  });
  ctx_.state.SetPayby(way.payby);

  const auto document = ctx_.state.Product();
  const nlohmann::json* data = ProductData(*document);
  std::optional<std::u16string> help;
  if (const std::string* text = data != nullptr ? StringMember(*data, "help") : nullptr) {
    help = platform::FromUtf8(*text);
  }
  const std::u16string details = ctx_.state.OrderDetails();
  ctx_.host.OnUi([this, way, help, details] {
    ctx_.host.SetControlText(skin::kPaywayName, way.name);
    if (auto* icon = ctx_.host.Find<kit::Control>(skin::kPaywayIcon)) icon->SetBkImage(way.icon);
    ctx_.host.SetControlText(skin::kPayStatus, u"获取支付二维码中");
    ctx_.host.SetControlText(skin::kWaresDetail, details);
    if (help) ctx_.host.SetControlText(skin::kPromopt, *help);
  });

  std::string qrImage;
  const bool created = CreateOrder(qrImage);
  if (ctx_.state.closing.load() != 0) {
    return;  // cut short by the quit: the window is going away, nothing is left to show
  }
  bool shown = false;
  if (created) {
    shown = ShowQrImage(qrImage);
    // CreateOrder has already reported its own failures; only an image that could not be shown
    // still needs a box.
    if (!shown) {
      ReportConnectionFailure();
    }
  }
  ctx_.host.OnUi([this, ok = created && shown] {
    if (ok) {
      ctx_.host.SelectTab(skin::kQrShown);
    } else {
      ctx_.host.SetControlText(skin::kPayStatus, u"获取二维码失败");
    }
    ctx_.host.SetControlEnabled(skin::kCloseButton, true);
  });
}

// Makes the order, then fetches its QR image; true only with both, and only then is qrImage
// written. Each request may be cut short by the quit, so closing is checked before a reply is
// judged.
bool PaymentPage::CreateOrder(std::string& qrImage) {
  const store::Reply reply =
      store::CreateOrderReply(ctx_.requestFrame, Client().userId, ctx_.state.productid.load(),
                              ctx_.state.pluginid.load(), ctx_.state.Payby(), &ctx_.cancel);
  if (ctx_.state.closing.load() != 0) {
    return false;  // the quit cut the request short; no box for a window that is going away
  }
  const store::CreateResult result = store::ClassifyCreateReply(reply);

  // Ends a refused order: ShowPayPage switched polling on, so it is switched off again on the way
  // back to the product page.
  auto refuse = [this](const std::string& message, std::u16string caption) {
    ctx_.host.Box(ShownStoreText(message), caption, kit::MessageIcon::Error);
    ctx_.state.pollingSuspended = 1;
    ctx_.host.OnUi([this] { ctx_.host.SelectTab(skin::kProductPage); });
  };

  switch (result.outcome) {
    case store::CreateOutcome::Created: {
      store::Reply image = store::FetchQrImageReply(ctx_.requestFrame, result.qrUrl, &ctx_.cancel);
      if (ctx_.state.closing.load() != 0) {
        return false;
      }
      if (!store::IsUsableQrImage(image)) {
        ReportConnectionFailure(image.cause);
        return false;
      }
      // Stored only once the image has arrived; until then the poller keeps the earlier number.
      ctx_.state.SetOrderSn(result.orderSn);
      qrImage = std::move(image.body);
      return true;
    }
    case store::CreateOutcome::Duplicate:
      refuse(result.message, u"重复订单");
      return false;
    case store::CreateOutcome::Refused: {
      refuse(result.message, u"错误代码：" + platform::FromUtf8(std::to_string(result.code)));
      return false;
    }
    case store::CreateOutcome::ConnectionFailure:
      break;
  }
  ReportConnectionFailure(reply.cause);
  return false;
}

// False when the UI thread did not run the change, the bytes gave no image or the control is
// missing. Capturing by reference works because OnUi waits until the change is done.
bool PaymentPage::ShowQrImage(const std::string& bytes) {
  bool shown = false;
  const float price = ctx_.state.price.load();
  ctx_.host.OnUi([this, &bytes, &shown, price] {
    kit::PaintManager& paint = ctx_.host.Controls();
    // The name is the same for each order, so the earlier order's image has to go first.
    paint.RemoveImage(u"PayQrcode.png");
    if (!paint.AddImageFromBytes(u"PayQrcode.png", bytes, 0xFFFAFAFA)) {
      return;
    }
    ctx_.host.SetControlText(skin::kPayStatus,
                             u"应付：" + TwoDecimals(static_cast<double>(price)) + u"元");
    auto* qrcode = ctx_.host.Find<kit::Control>(skin::kQrCode);
    if (qrcode == nullptr) {
      return;
    }
    qrcode->SetBkImage(u"PayQrcode.png");
    shown = true;
  });
  return shown;
}

// Called without a cause it gives the general text, as when an image arrived but could not be
// shown.
void PaymentPage::ReportConnectionFailure(net::NetworkCause cause) {
  ctx_.host.Box(NetworkFailureText(cause), u"发生错误", kit::MessageIcon::Error);
  ctx_.state.pollingSuspended = 1;
  ctx_.host.OnUi([this] { ctx_.host.SelectTab(skin::kProductPage); });
}

void PaymentPage::LeaveToProductPage() {
  kit::ExpectUiThread("PaymentPage::LeaveToProductPage");
  ctx_.state.pollingSuspended = 1;
  ctx_.host.SelectTab(skin::kProductPage);
}

}  // namespace pages

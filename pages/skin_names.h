#pragma once
// The names the skin's layouts give their controls ("ReleaseDlg.xml", "OrdersDlg.xml",
// "FileItem.xml", "OrderItem.xml") and the pages of its tab layouts, as the code refers to them.
// A rename in a layout is one change here; the kit compares names without regard to case.
#include <string_view>

namespace pages::skin {

// ---- main window ("ReleaseDlg.xml") ----
inline constexpr std::u16string_view kCloseButton = u"closebtn";
inline constexpr std::u16string_view kMinimiseButton = u"minbtn";
inline constexpr std::u16string_view kServiceButton = u"kfBtn";
inline constexpr std::u16string_view kLoading = u"Loading";
inline constexpr std::u16string_view kFailed = u"Failed";
// product page
inline constexpr std::u16string_view kSlide = u"Slide";
inline constexpr std::u16string_view kName = u"Name";
inline constexpr std::u16string_view kPrice = u"Price";
inline constexpr std::u16string_view kVersion = u"Version";
inline constexpr std::u16string_view kPlugins = u"Plugins";
inline constexpr std::u16string_view kPluginDetail = u"PluginDetail";
inline constexpr std::u16string_view kPluginFlags = u"PluginFlags";
inline constexpr std::u16string_view kGift = u"Gift";
inline constexpr std::u16string_view kGiftFlags = u"GiftFlags";
inline constexpr std::u16string_view kHelp = u"Help";
inline constexpr std::u16string_view kWxpayButton = u"ToWxpay";
inline constexpr std::u16string_view kAlipayButton = u"ToAlipay";
inline constexpr std::u16string_view kHistoryButton = u"ToHistory";
// payment page
inline constexpr std::u16string_view kPrevButton = u"PrevUI";
inline constexpr std::u16string_view kWaitIcon = u"WaitIcon";
inline constexpr std::u16string_view kPaywayName = u"PaywayName";
inline constexpr std::u16string_view kPaywayIcon = u"PaywayIcon";
inline constexpr std::u16string_view kPayStatus = u"PayStatus";
inline constexpr std::u16string_view kWaresDetail = u"WaresDetail";
inline constexpr std::u16string_view kPromopt = u"Promopt";
inline constexpr std::u16string_view kQrCode = u"QRcode";
// download page
inline constexpr std::u16string_view kWaitList = u"WaitList";
inline constexpr std::u16string_view kDownloadButton = u"ToDownload";
inline constexpr std::u16string_view kOpenDirButton = u"ToOpenDir";
inline constexpr std::u16string_view kSaveDir = u"SaveDir";
inline constexpr std::u16string_view kDiskSpace = u"DiskSpace";
inline constexpr std::u16string_view kChoiceDirButton = u"ChoiceDir";
inline constexpr std::u16string_view kSpeedLimit = u"SpeedLimit";
// the list of the download page and of the order history window
inline constexpr std::u16string_view kOrders = u"Orders";

// ---- a download row ("FileItem.xml") ----
inline constexpr std::u16string_view kRowFilename = u"Filename";
inline constexpr std::u16string_view kRowDesc = u"Desc";
inline constexpr std::u16string_view kRowState = u"State";
inline constexpr std::u16string_view kRowProgress = u"Progress";
inline constexpr std::u16string_view kRowInfo = u"Info";

// ---- an order row ("OrderItem.xml") ----
inline constexpr std::u16string_view kRowTime = u"Time";
inline constexpr std::u16string_view kRowVersion = u"Version";
inline constexpr std::u16string_view kRowPrice = u"Price";
inline constexpr std::u16string_view kRowStatus = u"Status";
inline constexpr std::u16string_view kRowHandle = u"Handle";
// The order row's action button is named "item_<n>"; the click is matched by this prefix.
inline constexpr std::u16string_view kRowActionPrefix = u"item_";

// ---- tab layouts and their pages ----
struct TabPage {
  std::u16string_view layout;
  int index;
};
inline constexpr std::u16string_view kMainTablayout = u"MainTablayout";
inline constexpr std::u16string_view kQrTablayout = u"QRTablayout";
inline constexpr std::u16string_view kDownTablayout = u"DownTablayout";
inline constexpr TabPage kProductPage{kMainTablayout, 0};
inline constexpr TabPage kPaymentPage{kMainTablayout, 1};
inline constexpr TabPage kDownloadPage{kMainTablayout, 2};
inline constexpr TabPage kQrWaiting{kQrTablayout, 0};  // the spinner until the code arrives
inline constexpr TabPage kQrShown{kQrTablayout, 1};    // the code to scan
inline constexpr TabPage kFileListWaiting{kDownTablayout, 0};
inline constexpr TabPage kFileList{kDownTablayout, 1};

}  // namespace pages::skin

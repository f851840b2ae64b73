/*
 * Builds each store request from the caller's values and hands it to SendStoreRequest or
 * FetchAbsoluteUrl, which do the transfer. Requests that may repeat run inside SendWithTries,
 * whose callback sends from scratch on each try: the form stays the same while the store's `_time`
 * is taken anew. The cancel token goes both to the transfer and to the pauses between tries.
 * Replies return unjudged, except that FetchQrImage reduces one to its bytes or nullopt.
 */
#include "store/endpoints.h"

#include "store/classify.h"
#include "store/tries.h"

namespace store {

Reply FetchProductReply(const RequestFrame& frame, const std::string& hwid,
                        const std::string& fingerprint, const CancelToken* cancel,
                        std::chrono::milliseconds totalTimeout) {
  StoreRequest request;
  request.method = Method::Post;
  request.path = "/game";
  request.totalTimeout = totalTimeout;
  request.form = {{"hwid", hwid}, {"verify", fingerprint}, {"gameid", kGameId}};
  return SendStoreRequest(frame, request, cancel);
}

Reply CreateOrderReply(const RequestFrame& frame, const std::string& hwid, std::int32_t productid,
                       std::int32_t pluginid, const std::string& payby, const CancelToken* cancel) {
  StoreRequest request;
  request.method = Method::Post;
  request.path = "/game/create";
  request.form = {{"hwid", hwid},
                  {"productid", std::to_string(productid)},
                  {"pluginid", std::to_string(pluginid)},
                  {"payby", payby},
                  {"gameid", kGameId}};
  // A try that connected and then timed out is returned at once, since its order may exist; a try
  // that never connected is repeated, up to three sends in all.
  return SendWithTries([&] { return SendStoreRequest(frame, request, cancel); },
                       TryPlan{.tries = 3, .repeatSent = false}, frame.limits, cancel);
}

Reply FetchOrderStatus(const RequestFrame& frame, const std::string& orderSn,
                       const CancelToken* cancel) {
  StoreRequest request;
  request.method = Method::Get;
  request.path = "/game/status/" + orderSn;
  request.totalTimeout = kStatusTimeout;
  return SendStoreRequest(frame, request, cancel);
}

Reply FetchOrderStatusWithTries(const RequestFrame& frame, const std::string& orderSn,
                                const CancelToken* cancel) {
  // The 60 s limit applies to each try, so three tries can take 180 s plus the pauses.
  return SendWithTries([&] { return FetchOrderStatus(frame, orderSn, cancel); }, TryPlan{},
                       frame.limits, cancel);
}

Reply FetchQrImageReply(const RequestFrame& frame, const std::string& qrUrl,
                        const CancelToken* cancel) {
  return SendWithTries([&] { return FetchAbsoluteUrl(frame, qrUrl, cancel); }, TryPlan{},
                       frame.limits, cancel);
}

std::optional<std::string> FetchQrImage(const RequestFrame& frame, const std::string& qrUrl,
                                        const CancelToken* cancel) {
  Reply reply = FetchQrImageReply(frame, qrUrl, cancel);
  if (!IsUsableQrImage(reply)) return std::nullopt;
  // The body is a member, not a local, so without the move the return would copy the image.
  return std::move(reply.body);
}

}  // namespace store

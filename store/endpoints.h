#pragma once
// The three store endpoints and the QR image request, each built on the request frame. They
// return the raw reply; classify.h turns it into an outcome.
#include <cstdint>
#include <optional>
#include <string>

#include "store/cancel_token.h"
#include "store/request.h"

namespace store {

inline constexpr const char* kGameId = "100";
inline constexpr std::chrono::milliseconds kStatusTimeout{60000};

// POST /game: hwid, verify (the fingerprint string), gameid. totalTimeout: the limit of this
// try's whole exchange (0: the frame's limit of a try).
Reply FetchProductReply(const RequestFrame& frame, const std::string& hwid,
                        const std::string& fingerprint, const CancelToken* cancel = nullptr,
                        std::chrono::milliseconds totalTimeout = std::chrono::milliseconds{0});

// POST /game/create: hwid, productid, pluginid, payby, gameid. Tried again only when a try
// cannot have reached the store (an order is never created twice by a retry).
Reply CreateOrderReply(const RequestFrame& frame, const std::string& hwid, std::int32_t productid,
                       std::int32_t pluginid, const std::string& payby,
                       const CancelToken* cancel = nullptr);

// GET /game/status/ + orderSn, appended exactly as stored; 60 s for the whole exchange. One
// try: the payment polling keeps its own rhythm (FetchOrderStatusWithTries for a single ask).
Reply FetchOrderStatus(const RequestFrame& frame, const std::string& orderSn,
                       const CancelToken* cancel = nullptr);

Reply FetchOrderStatusWithTries(const RequestFrame& frame, const std::string& orderSn,
                                const CancelToken* cancel = nullptr);

// GET of qrurl exactly as received (tried again after a network failure), no frame query. The image
// bytes when the reply is usable (IsUsableQrImage), nullopt otherwise.
Reply FetchQrImageReply(const RequestFrame& frame, const std::string& qrUrl,
                        const CancelToken* cancel = nullptr);
std::optional<std::string> FetchQrImage(const RequestFrame& frame, const std::string& qrUrl,
                                        const CancelToken* cancel = nullptr);

}  // namespace store

#pragma once
// The payment QR code as a PNG image, the way a payment provider hands it to a shop.
#include <string>

namespace demostore {

// PNG bytes of a QR code encoding text (8-bit grey, 6 pixels per module, 4-module quiet zone).
// Empty when encoding fails.
std::string MakeQrPng(const std::string& text);

}  // namespace demostore

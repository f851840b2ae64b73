#pragma once
// The store scenario the window and page tests buy from.
#include <nlohmann/json.hpp>

namespace testsupport {

// The product document: two versions, two plugins, a gift and three slides.
nlohmann::json TestProduct();
// TestProduct, three small delivered files and no automatic payment.
nlohmann::json TestScenario();
// Three earlier orders of one machine, newest first: paid, unpaid, being paid.
nlohmann::json TestHistory();

}  // namespace testsupport

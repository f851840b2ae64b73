/*
 * Builds the JSON documents from literals, giving each caller a fresh copy to alter. TestScenario
 * embeds TestProduct, so a change to the product reaches both.
 */
#include "client_scenario.h"

namespace testsupport {

// The entries marked default are item 1 at 19.9 and plugin 11 at 10, together 29.9; the default
// plugin is not the first in its list.
nlohmann::json TestProduct() {
  return nlohmann::json::parse(R"({
    "title": "测试游戏",
    "slides": ["slide0.jpg", "slide1.jpg", "slide2.jpg"],
    "items": [
      {"id": 1, "product": "标准版", "price": 19.9, "default": true},
      {"id": 2, "product": "豪华版", "price": 39.9}
    ],
    "plugins": [
      {"id": 0, "product": "不需要", "price": 0},
      {"id": 11, "product": "修改器", "price": 10, "default": true}
    ],
    "options": {"wxpay": true, "alipay": true},
    "gift": "高清材质包",
    "help": "付款后即可下载。",
    "remote": "",
    "zip": "file:///etc/passwd",
    "advice": "https://127.0.0.1/帮助?q=客服"
  })");
}

nlohmann::json TestScenario() {
  nlohmann::json scenario;
  scenario["product"] = TestProduct();
  // Two files give only a size, the third its content. In the raw string \n stays an escape until
  // the JSON parser makes it a newline.
  scenario["files"] = nlohmann::json::parse(R"([
    {"name": "本体", "file": "game.bin", "size": 300000},
    {"name": "修改器", "file": "trainer.bin", "size": 120000},
    {"name": "说明", "file": "readme.txt", "content": "hello\n"}
  ])");
  scenario["behaviour"] = {{"auto_pay_seconds", 0}};
  return scenario;
}

// Plugin ids 0 and 11 exist in TestProduct, -1 does not.
nlohmann::json TestHistory() {
  return nlohmann::json::parse(R"([
    {"order_sn": "H0000000002", "payby": "alipay", "price": 12, "title": "已付版本", "status": 2,
     "create_at": "2026-12-01 10:00:00", "productid": 2, "pluginid": 0},
    {"order_sn": "H0000000001", "payby": "wxpay", "price": 19.9, "title": "T", "status": 0,
     "create_at": "2026-11-30 09:00:00", "productid": 1, "pluginid": 11},
    {"order_sn": "H0000000000", "payby": "wxpay", "price": 5, "title": "支付中", "status": 1,
     "create_at": "2026-11-29 08:00:00", "productid": 1, "pluginid": -1}
  ])");
}

}  // namespace testsupport

/*
 * Builds the texts and the percentage of a download row from plain numbers, without any state of
 * its own. Byte counts and speeds get their unit in FormatAmount, and remaining time is laid out
 * by FormatDuration. The info lines take the remaining time as finished text, so a caller formats
 * it first. RowInfoText picks the line by whether a length was announced.
 */
#include "download/progress_text.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/number_text.h"

namespace download {
namespace {

// The formatted figures are plain ASCII, so widening them byte by byte is exact.
std::u16string WidenAscii(const char* text) {
  std::u16string wide;
  for (const char* p = text; *p != '\0'; ++p) {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  }
  return wide;
}

// Keeps a double inside int before the conversion; an absurd estimate (a few bytes per second
// for gigabytes) must not turn into undefined behaviour.
int ClampToInt(double value) {
  // Written as a negation so that NaN, which fails every ordering comparison, also gives 0.
  if (!(value > 0.0)) {
    return 0;
  }
  if (value >= 2147483647.0) {
    return 2147483647;
  }
  return static_cast<int>(value);
}

}  // namespace

std::u16string FormatDuration(double seconds) {
  constexpr double kLongestShown = 2147483647.0 * 3600.0;
  // Infinity and NaN fail the comparison and take the longest value; a negative time passes
  // through and ends as "00:00:00".
  double t = seconds < kLongestShown ? seconds : kLongestShown;
  const int hours = ClampToInt(t / 3600.0);
  // Each step leaves the remainder for the next: 7384.9 seconds gives 2 hours, leaving 184.9, then
  // 3 minutes and 4 seconds, shown as "02:03:04".
  t -= static_cast<double>(hours) * 3600.0;
  const int minutes = hours == 2147483647 ? 0 : ClampToInt(t / 60.0);
  const int secs = hours == 2147483647 ? 0 : ClampToInt(t - static_cast<double>(minutes) * 60.0);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours, minutes, secs);
  return WidenAscii(buffer);
}

std::u16string RemainingTimeText(double announced, double receivedNow, double speed) {
  // Also keeps a zero divisor out of the division below. With 3000 announced, 1000 received and a
  // speed of 500, 4 seconds remain.
  if (speed == 0.0) {
    return {};
  }
  return FormatDuration((announced - receivedNow) / speed);
}

// A byte count with the unit the row uses, followed by suffix ("/s" for a speed).
std::u16string FormatAmount(double bytes, const char* suffix) {
  constexpr double kKibibyte = 1024.0;
  constexpr double kMebibyte = 1024.0 * kKibibyte;
  constexpr double kGibibyte = 1024.0 * kMebibyte;
  double amount = bytes;
  const char* unit = "B";
  // The largest unit is tested first, so the amount is divided just once: 1572864 is above 1048576
  // and becomes "1.50M".
  if (amount > kGibibyte) {
    unit = "G";
    amount /= kGibibyte;
  } else if (amount > kMebibyte) {
    unit = "M";
    amount /= kMebibyte;
  } else if (amount > kKibibyte) {
    unit = "kB";
    amount /= kKibibyte;
  }
  const std::string text = platform::FixedDecimals(amount, 2) + unit + suffix;
  return WidenAscii(text.c_str());
}

std::u16string FormatSpeed(double bytesPerSecond) { return FormatAmount(bytesPerSecond, "/s"); }

std::u16string ProgressInfoText(double bytesPerSecond, std::u16string_view remainingText) {
  std::u16string text = u"速度：";
  text += FormatSpeed(bytesPerSecond);
  text += u", 剩余时间：";
  text += remainingText;
  return text;
}

std::u16string RowInfoText(double announced, double received, double bytesPerSecond,
                           std::u16string_view remainingText) {
  if (announced > 0.0) {
    return ProgressInfoText(bytesPerSecond, remainingText);
  }
  std::u16string text = u"已接收：";
  text += FormatAmount(received, "");
  text += u", 速度：";
  text += FormatSpeed(bytesPerSecond);
  return text;
}

int ProgressPercent(double announced, double received) {
  if (!(announced > 0.0)) {
    return 0;
  }
  const double percent = received / announced * 100.0;
  // Catches a negative figure and NaN before the cast.
  if (!(percent > 0.0)) {
    return 0;
  }
  // The upper bound is tested before the cast, so a received count far above the announced one
  // cannot overflow the int. 999 of 1000 truncates to 99.
  return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

std::u16string StateText(int code) {
  switch (code) {
    case 0:
      return u"下载成功";
    case 100:
      return u"开始下载";
    case 300:
      return u"下载暂停";
    case 400:
      return u"下载继续";
    case 500:
      return u"停止下载";
    case 600:
      return u"下载失败";
    default:
      return u"就绪";
  }
}

// Paused (300) and stopped (500) do not count as finished.
bool IsFinishingState(int code) { return code == 0 || code == 600; }

std::u16string RetryText(int attempt, int attempts) {
  return u"重试中（" + WidenAscii(std::to_string(attempt).c_str()) + u"/" +
         WidenAscii(std::to_string(attempts).c_str()) + u"）";
}

std::u16string RetryToolTip(int attempt, int attempts) {
  return u"网络中断，正在重试（" + WidenAscii(std::to_string(attempt).c_str()) + u"/" +
         WidenAscii(std::to_string(attempts).c_str()) + u"）";
}

}  // namespace download

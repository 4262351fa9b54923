#include "json/real_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace brumora::json {

void appendReal(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-Infinity" : "Infinity";
    return;
  }
  if (v == 0.0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]XX.
  char sci[32];
  const auto [end, ec] = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific);
  (void)ec;  // 32 characters hold every double
  const char* ePos = static_cast<const char*>(std::memchr(sci, 'e', std::size_t(end - sci)));
  char digits[20];
  int nd = 0;
  for (const char* p = sci; p < ePos; ++p) {
    if (*p != '.') digits[nd++] = *p;
  }
  int exp10 = 0;
  const char* e = ePos + 1;
  if (*e == '+') ++e;
  std::from_chars(e, end, exp10);

  if (v < 0) out.push_back('-');
  const double mag = std::fabs(v);
  if (mag >= 1e-6 && mag < 1e21) {
    const int pointPos = exp10 + 1;  // digits before the decimal point
    if (pointPos <= 0) {
      out += "0.";
      out.append(std::size_t(-pointPos), '0');
      out.append(digits, std::size_t(nd));
    } else if (pointPos >= nd) {
      out.append(digits, std::size_t(nd));
      out.append(std::size_t(pointPos - nd), '0');
      out += ".0";
    } else {
      out.append(digits, std::size_t(pointPos));
      out.push_back('.');
      out.append(digits + pointPos, std::size_t(nd - pointPos));
    }
    return;
  }
  out.push_back(digits[0]);
  if (nd > 1) {
    out.push_back('.');
    out.append(digits + 1, std::size_t(nd - 1));
  }
  out.push_back('e');
  out.push_back(exp10 >= 0 ? '+' : '-');
  char expText[8];
  const auto r = std::to_chars(expText, expText + sizeof expText, exp10 >= 0 ? exp10 : -exp10);
  out.append(expText, r.ptr);
}

std::string realText(double v) {
  std::string out;
  appendReal(out, v);
  return out;
}

}  // namespace brumora::json

/*
 * Turns a double into text: std::to_chars gives the shortest round-trip digits and the exponent,
 * which are then laid out again as plain decimals or in exponent form. writeRealText does this in
 * the caller's buffer with a moving write pointer and adds no terminating zero, so the returned
 * end is what tells the length; the two string functions wrap it.
 */
#include "json/real_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace brumora::json {

namespace {

char* put(char* w, const char* text, std::size_t n) {
  std::memcpy(w, text, n);
  return w + n;
}

char* fill(char* w, std::size_t n, char c) {
  std::memset(w, c, n);
  return w + n;
}

}  // namespace

char* writeRealText(char* w, double v) {
  if (std::isnan(v)) return put(w, "NaN", 3);
  if (std::isinf(v)) return v < 0 ? put(w, "-Infinity", 9) : put(w, "Infinity", 8);
  if (v == 0.0) return std::signbit(v) ? put(w, "-0.0", 4) : put(w, "0.0", 3);
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]XX.
  char sci[32];
  const auto [end, ec] = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific);
  (void)ec;  // 32 characters hold every double
  // The exponent is the last two or three digits with their sign: "e+05", "e-308".
  const char* ePos = end - 4;
  // "e+05" is four characters long, so 'e' is found at once; in "e-308" that spot holds the sign
  // and 'e' is one step back.
  if (*ePos != 'e') --ePos;
  char digits[20];
  int nd = 0;
  digits[nd++] = sci[0];
  for (const char* p = sci + 2; p < ePos; ++p) digits[nd++] = *p;  // after "d."
  int exp10 = 0;
  for (const char* p = ePos + 2; p < end; ++p) exp10 = exp10 * 10 + (*p - '0');
  if (ePos[1] == '-') exp10 = -exp10;

  if (v < 0) *w++ = '-';
  const double mag = std::fabs(v);
  if (mag >= 1e-6 && mag < 1e21) {
    // 0.00015 has the digits "15" and pointPos -3, so three zeros follow "0."; 1500 has pointPos 4
    // and two digits, so two zeros and ".0" are added.
    const int pointPos = exp10 + 1;  // digits before the decimal point
    if (pointPos <= 0) {
      w = put(w, "0.", 2);
      w = fill(w, std::size_t(-pointPos), '0');
      return put(w, digits, std::size_t(nd));
    }
    if (pointPos >= nd) {
      w = put(w, digits, std::size_t(nd));
      w = fill(w, std::size_t(pointPos - nd), '0');
      return put(w, ".0", 2);
    }
    w = put(w, digits, std::size_t(pointPos));
    *w++ = '.';
    return put(w, digits + pointPos, std::size_t(nd - pointPos));
  }
  *w++ = digits[0];
  if (nd > 1) {
    *w++ = '.';
    w = put(w, digits + 1, std::size_t(nd - 1));
  }
  *w++ = 'e';
  *w++ = exp10 >= 0 ? '+' : '-';
  return std::to_chars(w, w + 8, exp10 >= 0 ? exp10 : -exp10).ptr;
}

void appendReal(std::string& out, double v) {
  char text[kMaxRealText];
  out.append(text, writeRealText(text, v));
}

std::string realText(double v) {
  std::string out;
  appendReal(out, v);
  return out;
}

}  // namespace brumora::json

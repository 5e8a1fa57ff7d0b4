// Devanagari and Bengali texts with conjuncts, half forms, reph and rakar
// forms and signs on both sides of their base, and the private-use codes the
// server's shaper gives for them.
#pragma once
#include <set>
#include <string>

#include "server/text/scripts.h"

namespace qe::test {

inline const std::u16string kDevanagariText =
    u"\u0915\u094D\u0937 \u0915\u094D\u0924 \u0930\u094D\u0915 \u0915\u094D\u0930 \u0938\u094D\u0924 "
    u"\u0915\u093F \u0915\u0902 \u0930\u094D\u092E\u093E \u0939\u094D\u092E \u0926\u094D\u0927 \u0928\u094D\u0928 "
    u"\u0915\u094D\u200D \u0936\u094D\u0930\u0940 \u0915\u0903 \u0930\u094D\u0924\u094D\u092F";
inline const std::u16string kBengaliText =
    u"\u0995\u09CD\u09B7 \u09B0\u09CD\u0995 \u09B0\u09CD\u0995\u09CD\u09B7 \u0995\u09CD\u09AF \u09B8\u09CD\u09A4 "
    u"\u0995\u09BF \u0995\u09CB \u0995\u09CD\u200D \u09A8\u09CD\u09A4\u09C1 \u0995\u0981 \u0995\u0983 "
    u"\u09B0\u09CD\u09A8\u09CD\u09A4 \u0997\u09CD\u09B0";

// The private-use codes of a text, shaped cluster by cluster.
inline std::set<char16_t> shaped_codes(const std::u16string& text) {
  std::set<char16_t> codes;
  const auto* at = reinterpret_cast<const qe_wchar*>(text.c_str());
  while (*at) {
    qe_wchar cluster[kClusterBufferUnits];
    const int n = cluster_length(at, cluster);
    qe_wchar out[kShapeBufferUnits];
    const int m = indic_shape(cluster, out);
    for (int i = 0; i < m; ++i)
      if (out[i] >= 0xE000 && out[i] <= 0xF8FF) codes.insert(static_cast<char16_t>(out[i]));
    at += n;
  }
  return codes;
}

}  // namespace qe::test

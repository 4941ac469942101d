// The result list's classes as Failed and IsWarning tell them, code by code.
#include <gtest/gtest.h>

#include <cstring>

#include "pdfcodecs/results.h"

using namespace pdfcodecs;

namespace {

struct Listed {
  const char* name;
  int32_t code;
};

#define PDFC_RESULT(name, value, meaning) {#name, name},
constexpr Listed kListed[] = {
#include "pdfcodecs/result_list.h"
};
#undef PDFC_RESULT

bool Prefixed(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

TEST(Results, EachCodeIsOfTheClassItsNameSays) {
  for (const Listed& r : kListed) {
    EXPECT_EQ(Prefixed(r.name, "kErr"), Failed(r.code)) << r.name;
    EXPECT_EQ(Prefixed(r.name, "kWarn"), IsWarning(r.code)) << r.name;
  }
  // Small negative results of the codec classes are failures, not warnings.
  for (int32_t small : {-1, -2, -3}) {
    EXPECT_TRUE(Failed(small));
    EXPECT_FALSE(IsWarning(small));
  }
}

}  // namespace

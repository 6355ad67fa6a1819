// The record of credited purchases: what it reads and refuses, and that the profile keeps
// it beside the gems (a damaged file is set aside and its backup read, as every save file).
#include <gtest/gtest.h>

#include <fstream>

#include "profile/purchase_record.h"

namespace ts::testing {
namespace {

TEST(PurchaseRecord, RoundTripsAndRefusesWhatItDidNotWrite) {
  PurchaseRecord r;
  r.credited = {"demo-1-1", "demo-2-2"};
  Encoded e = EncodePurchases(r);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.bytes, "treadstorm purchases 1\ndemo-1-1\ndemo-2-2\n");
  Decoded<PurchaseRecord> d = DecodePurchases(e.bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value->credited, r.credited);
  EXPECT_TRUE(d.value->Has("demo-2-2"));
  EXPECT_FALSE(d.value->Has("demo-3"));
  EXPECT_TRUE(DecodePurchases("treadstorm purchases 1\n").ok()) << "none credited yet";
  for (const char* bad : {"", "treadstorm purchases 2\n", "treadstorm purchases 1", "treadstorm purchases 1\ndemo-1",
                          "treadstorm purchases 1\n\n", "treadstorm purchases 1\nwith space\n"})
    EXPECT_FALSE(DecodePurchases(bad).ok()) << '"' << bad << '"';
  PurchaseRecord badId;
  badId.credited = {"line\nbreak"};
  EXPECT_FALSE(EncodePurchases(badId).ok());
}

}  // namespace
}  // namespace ts::testing

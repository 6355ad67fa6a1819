/*
 * Checks that the engine starts and counts three frames as three.
 */
#include "tests/support/engine_fixture.h"
namespace ts::testing {
TEST_F(EngineFixture, Smoke) { Frames(3); EXPECT_EQ(engine->frameCount(), 3u); }
}

// Icon groups of the test icons (sizes.ico, small_only.ico; made by make_test_icons.py), shared by
// the test resource scripts that store them and the tests that load them.
#pragma once

#define IDI_TEST_SIZES 500       // 16 px red, 32 px green, 48 px blue
#define IDI_TEST_SMALL_ONLY 501  // only the red 16 px image

// Placeholder until the protocol core is built.
#include "tests/support/fake_device_link.h"

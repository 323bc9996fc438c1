#include "fakes/FakePlatform.h"

#include "ui/toolkit/numbers.h"

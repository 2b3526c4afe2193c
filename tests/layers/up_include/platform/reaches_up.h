// A platform header that reaches up into the application: the layers check must refuse it.
#pragma once

#include "door/app/main_menu.h"

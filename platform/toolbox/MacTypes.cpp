#include "platform/toolbox/MacTypes.h"

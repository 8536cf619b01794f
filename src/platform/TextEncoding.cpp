#include "platform/TextEncoding.h"

#include "AbsCommand.h"

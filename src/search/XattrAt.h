#pragma once

#include "platform/system/XattrAt.h"

namespace search {

using platform::ReadFinderInfoAt;
using platform::SetGetxattratForTesting;
using platform::XattrResult;
using platform::XattrStatus;

}  // namespace search

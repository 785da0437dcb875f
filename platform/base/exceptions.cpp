#include "platform/base/exceptions.hpp"

// The hierarchy is header-only; this unit keeps the library non-empty and gives
// the exception classes one home for their type information.
namespace quarno {}

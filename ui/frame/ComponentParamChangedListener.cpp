#include "ui/frame/ComponentParamChangedListener.h"

// Defined out of line so that the interface's vtable lives in one translation unit.
ComponentParamChangedListener::~ComponentParamChangedListener() = default;

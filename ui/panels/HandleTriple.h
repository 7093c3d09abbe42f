#pragma once

#include <memory>

#include "ui/panels/CurveHandleControl.h"
#include "ui/panels/CurveHandlePoint.h"

/** One curve point in the waveform editor: its point handle and up to two control handles.

    The span's first point has no incoming control, its last no outgoing one. The members are
    declared so that they are deleted in the order outgoing, incoming, point: the point refers to its
    controls and is the last to go. Message thread only, owned by the editor's segments.
*/
struct HandleTriple
{
    HandleTriple();
    HandleTriple (HandleTriple&&) noexcept;
    HandleTriple& operator= (HandleTriple&&) noexcept;
    ~HandleTriple();

    std::unique_ptr<CurveHandlePoint> point;
    std::unique_ptr<CurveHandleControl> inControl;
    std::unique_ptr<CurveHandleControl> outControl;
};

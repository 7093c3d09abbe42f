/*
 * Defines the segment's constructor and destructor out of line, both defaulted.
 */
#include "ui/panels/WaveformSegment.h"

WaveformSegment::WaveformSegment() = default;
WaveformSegment::~WaveformSegment() = default;

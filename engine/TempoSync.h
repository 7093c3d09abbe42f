#pragma once
// Placeholder: replaced by the tempo-sync scales work.
inline double SyncTimeFromValue (double, double, double) { return 0.0; }

#pragma once
// Placeholder: replaced by the settings file work.
inline bool ReadAudioCvEnabled() { return false; }

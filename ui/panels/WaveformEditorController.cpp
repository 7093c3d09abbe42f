#include "ui/panels/WaveformEditorController.h"

WaveformEditorController::WaveformEditorController()
{
    setSize (600, 400);
}

WaveformEditorController::~WaveformEditorController() = default;

void WaveformEditorController::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void WaveformEditorController::CreateEditor (int, CoreAudio::BezierCurveWavetable*)
{
}

void WaveformEditorController::ShowEditor (int)
{
}

void WaveformEditorController::HideAllEditors()
{
}

void WaveformEditorController::SetSnap (int, bool)
{
}

void WaveformEditorController::ReloadEditor (int)
{
}

void WaveformEditorController::SetGridLinePositions (std::vector<float>*)
{
}

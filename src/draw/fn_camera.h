// The camera and view built-ins, registered with the graphic family.
#pragma once

constexpr int kCameraFunctionCount = 47;
void CameraFunctions_Register();

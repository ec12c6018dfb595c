#pragma once
// The interface orientation that the status bar reports. This system always runs upright in
// portrait; tests set other values to check what depends on it.

namespace kiln
{

enum UIInterfaceOrientation
{
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

// Portrait (1) until set otherwise. Any value is stored as given.
int statusBarOrientation();
void setStatusBarOrientation(int orientation);

} // namespace kiln

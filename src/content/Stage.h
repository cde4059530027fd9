#pragma once

// Stage data and asset sets: choices, stage map, parameter tables, image-set layout.
void LoadImageSet();

#pragma once
// Readies the level that the held-back copy of the level scene will play, while the result popup shows:
// a copy of that level is built out of sight (inactive, no hooks), fitted as the next scene will fit it,
// its sprites' textures are uploaded a few per frame, its ground is baked at the size the next scene
// draws it, and the copy is removed. Each piece is a main-thread step of the held-back load, so the
// engine spreads them over the popup's frames and finishes any that are left at the switch. The frame
// after the tap on Next Level then finds its textures and its ground ready, and costs a normal frame.
//
// Only with a video backend: headless runs upload and bake nothing, so there is nothing to ready and
// their reports stay as they were.

class MapManager;

// Adds the steps to the map's held-back load; a no-op without one, without video, or when the level
// to play next cannot be found.
void PrepareNextLevel(MapManager& map);

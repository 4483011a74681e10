// Where a photo lands in a slot, in the slot's own millimetres (origin at the slot box's
// top-left corner).

export interface PhotoPlacement {
  /** Centre of the drawn photo. */
  cx: number;
  cy: number;
  /** Millimetres per photo pixel. */
  scale: number;
  /** The photo's drawn size: its pixel size times `scale`. */
  drawW: number;
  drawH: number;
  /** Degrees, 0 ≤ rotation < 360, clockwise on the page. */
  rotation: number;
  flipH: boolean;
  flipV: boolean;
}

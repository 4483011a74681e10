// The correction a printer calibration asks for: the printer draws at scale × position +
// offset (per axis, mm from the paper's top left), so output is drawn through the inverse.
import { identityMatrix, type Matrix } from "../templates/matrix";

/** The measured part of a calibration profile. */
export interface CalibrationCorrection {
  scaleX: number;
  scaleY: number;
  offsetX: number;
  offsetY: number;
}

function usableScale(value: number): number {
  return Number.isFinite(value) && value > 0 ? value : 1;
}

function usableOffset(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

/**
 * Maps intended page mm to the mm at which the printer must be told to draw so that the print
 * lands where it was laid out; the identity without a correction. A scale that is not a
 * positive number counts as 1 and a non-numeric offset as 0, so a damaged profile never
 * collapses the page.
 */
export function calibrationMatrix(correction: CalibrationCorrection | null | undefined): Matrix {
  if (!correction) return identityMatrix;
  const sx = usableScale(correction.scaleX);
  const sy = usableScale(correction.scaleY);
  return [1 / sx, 0, 0, 1 / sy, -usableOffset(correction.offsetX) / sx, -usableOffset(correction.offsetY) / sy];
}

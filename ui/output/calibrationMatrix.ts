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

/** A correction that can be applied: finite offsets and finite scales above zero. */
export function isUsableCorrection(correction: CalibrationCorrection): boolean {
  const { scaleX, scaleY, offsetX, offsetY } = correction;
  return scaleX > 0 && scaleY > 0 && [scaleX, scaleY, offsetX, offsetY].every(Number.isFinite);
}

/**
 * Maps intended page mm to the mm at which the printer must be told to draw so that the print
 * lands where it was laid out; the identity without a correction. A damaged profile (a scale
 * that is not a positive number, an offset that is not a number) counts as no correction, so it
 * can never collapse or blank the page.
 */
export function calibrationMatrix(correction: CalibrationCorrection | null | undefined): Matrix {
  if (!correction || !isUsableCorrection(correction)) return identityMatrix;
  const { scaleX: sx, scaleY: sy } = correction;
  return [1 / sx, 0, 0, 1 / sy, -correction.offsetX / sx, -correction.offsetY / sy];
}

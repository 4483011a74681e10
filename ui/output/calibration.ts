// Printer calibration: the test-sheet targets, solving a measured sheet into a correction,
// the plausibility warnings, and the stored profile record.
import { newId } from "../app/helpers";
import { paperName } from "../templates/paper";
import type { CalibrationCorrection } from "./calibrationMatrix";

export { isUsableCorrection } from "./calibrationMatrix";

/** Distance of the measured lines from the paper's top and left edges, mm. */
const SHEET_INSET_MM = 20;

export interface CalibrationMargins {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export interface CalibrationProfile extends CalibrationCorrection {
  id: string;
  name: string;
  /** Printer name; empty serves any printer. */
  printer: string;
  paperW: number;
  paperH: number;
  margins: CalibrationMargins | null;
  notes: string;
  createdAt: number;
  updatedAt: number;
}

/** What the user reads off the printed sheet, mm. */
export interface CalibrationMeasurements {
  lenX: number;
  lenY: number;
  edgeX: number;
  edgeY: number;
}

/** The values a perfect printer gives on a W × H sheet. */
export function calibrationTargets(width: number, height: number): CalibrationMeasurements {
  const inset = SHEET_INSET_MM;
  return { lenX: width - 2 * inset, lenY: height - 2 * inset, edgeX: inset, edgeY: inset };
}

/** The correction under which the printer would have produced the measured sheet. */
export function solveCalibration(width: number, height: number, measured: CalibrationMeasurements): CalibrationCorrection {
  const target = calibrationTargets(width, height);
  const scaleX = measured.lenX / target.lenX;
  const scaleY = measured.lenY / target.lenY;
  return {
    scaleX,
    scaleY,
    offsetX: measured.edgeX - scaleX * SHEET_INSET_MM,
    offsetY: measured.edgeY - scaleY * SHEET_INSET_MM,
  };
}

/** The measurements a profile solves back from, for re-measuring it. */
export function measurementsFromCorrection(
  width: number,
  height: number,
  correction: CalibrationCorrection,
): CalibrationMeasurements {
  const target = calibrationTargets(width, height);
  return {
    lenX: target.lenX * correction.scaleX,
    lenY: target.lenY * correction.scaleY,
    edgeX: correction.scaleX * SHEET_INSET_MM + correction.offsetX,
    edgeY: correction.scaleY * SHEET_INSET_MM + correction.offsetY,
  };
}

/** Fine-tuning on top of a solved correction: offsets in mm, scales as fractions. */
export interface CalibrationNudges {
  ox: number;
  oy: number;
  sx: number;
  sy: number;
}

export function nudgedCorrection(base: CalibrationCorrection, nudges: CalibrationNudges): CalibrationCorrection {
  return {
    scaleX: base.scaleX * (1 + nudges.sx),
    scaleY: base.scaleY * (1 + nudges.sy),
    offsetX: base.offsetX + nudges.ox,
    offsetY: base.offsetY + nudges.oy,
  };
}

const GROSS_SCALE_ERROR = 0.08;
const HIGH_SCALE_ERROR = 0.025;
const LARGE_OFFSET_MM = 12;

/** Warnings for a correction that looks like a mis-measurement rather than a printer's drift. */
export function checkCalibration(correction: CalibrationCorrection): string[] {
  const warnings: string[] = [];
  const scaleError = Math.max(Math.abs(correction.scaleX - 1), Math.abs(correction.scaleY - 1));
  if (scaleError > GROSS_SCALE_ERROR) {
    warnings.push(
      `The measured lengths differ from the expected lengths by ${(scaleError * 100).toFixed(1)}%. ` +
        `Usually that means the sheet was printed with "Fit to page" turned on, or a value was typed in the wrong unit.`,
    );
  } else if (scaleError > HIGH_SCALE_ERROR) {
    warnings.push(
      `Scale error is ${(scaleError * 100).toFixed(2)}%, which is higher than usual. Check the line lengths once more.`,
    );
  }
  const offset = Math.max(Math.abs(correction.offsetX), Math.abs(correction.offsetY));
  if (offset > LARGE_OFFSET_MM) {
    warnings.push(
      `Offset of ${offset.toFixed(1)} mm is very large. Measure from the paper edge to the line, not to the crosshair circle.`,
    );
  }
  return warnings;
}

export type CalibrationProfileInput = Partial<CalibrationProfile> & Pick<CalibrationProfile, "paperW" | "paperH">;

/** A complete profile from the given fields; `updatedAt` is always now. */
export function makeCalibrationProfile(partial: CalibrationProfileInput, now = Date.now()): CalibrationProfile {
  return {
    id: partial.id ?? newId("cal"),
    name: partial.name ?? `Calibration ${paperName(partial.paperW, partial.paperH)}`,
    printer: partial.printer ?? "",
    paperW: partial.paperW,
    paperH: partial.paperH,
    scaleX: partial.scaleX ?? 1,
    scaleY: partial.scaleY ?? 1,
    offsetX: partial.offsetX ?? 0,
    offsetY: partial.offsetY ?? 0,
    margins: partial.margins ?? null,
    notes: partial.notes ?? "",
    createdAt: partial.createdAt ?? now,
    updatedAt: now,
  };
}

function scaleText(scale: number): string {
  return `${scale >= 1 ? "+" : ""}${((scale - 1) * 100).toFixed(2)}%`;
}

function offsetText(offset: number): string {
  return `${offset >= 0 ? "+" : ""}${offset.toFixed(2)} mm`;
}

/** "Scale X +0.50%, Y -0.25% · Offset X +1.20 mm, Y -0.80 mm" */
export function calibrationSummary(profile: CalibrationCorrection): string {
  return (
    `Scale X ${scaleText(profile.scaleX)}, Y ${scaleText(profile.scaleY)} · ` +
    `Offset X ${offsetText(profile.offsetX)}, Y ${offsetText(profile.offsetY)}`
  );
}

// The printed sheets of printer calibration: the test sheet the user measures with a ruler,
// the check sheet printed with the correction applied, and printing either of them.
import { errorText } from "../app/helpers";
import { toast, useAppStore } from "../app/store";
import { getPlatform } from "../platform/platform";
import type { PathOp } from "../templates/path";
import { paperName } from "../templates/paper";
import { ellipsePath, rectPath } from "../templates/shapes";
import { calibrationTargets } from "./calibration";
import type { CalibrationCorrection } from "./calibrationMatrix";
import type { DisplayItem, PageDocument, TextItem } from "./pageDocument";
import { writePdf } from "./pdf";
import { printPages } from "./printPipeline";

const BLACK = "#000000";
const GREY = "#6b6b75";
const BLUE = "#3e63dd";

/** Where line X and line Y lie, mm from the top and left paper edges. */
const INSET = 20;
const SHEET_TITLE = "Varnel calibration sheet";
const CHECK_TITLE = "Varnel calibration check";
const CALIBRATION_DPI = 300;
const CALIBRATION_JPEG_QUALITY = 0.92;

function segment(x1: number, y1: number, x2: number, y2: number): PathOp[] {
  return [
    { t: "M", x: x1, y: y1 },
    { t: "L", x: x2, y: y2 },
  ];
}

function stroked(path: PathOp[], color: string, width: number): DisplayItem {
  return { kind: "path", path, stroke: { color, width } };
}

function text(
  x: number,
  y: number,
  content: string,
  size: number,
  color: string,
  align: TextItem["align"] = "center",
  extra: Partial<TextItem> = {},
): TextItem {
  return { kind: "text", x, y, text: content, size, color, align, bold: false, ...extra };
}

/** Line X and line Y with their end ticks, and the crosshair A where both begin. */
function measuredLines(width: number, height: number): DisplayItem[] {
  const right = width - INSET;
  const bottom = height - INSET;
  const lines = [
    ...segment(INSET, INSET, right, INSET),
    ...segment(right, INSET - 4, right, INSET + 4),
    ...segment(INSET, INSET, INSET, bottom),
    ...segment(INSET - 4, bottom, INSET + 4, bottom),
  ];
  const cross = [...segment(INSET - 8, INSET, INSET + 8, INSET), ...segment(INSET, INSET - 8, INSET, INSET + 8)];
  return [
    stroked(lines, BLACK, 0.15),
    stroked(cross, BLACK, 0.12),
    stroked(ellipsePath(INSET, INSET, 3, 3), BLUE, 0.12),
    text(24, 16, "A", 4, BLUE, "left", { bold: true }),
  ];
}

/** The 100 mm square and the 2-inch circle at the sheet centre. */
function centreFigures(width: number, height: number, squareColor: string): DisplayItem[] {
  const cx = width / 2;
  const cy = height / 2;
  return [
    stroked(rectPath(cx - 50, cy - 50, 100, 100), squareColor, 0.15),
    stroked(ellipsePath(cx, cy, 25.4, 25.4), BLUE, 0.15),
  ];
}

// A ruler of 11 ticks, 0 to 10 mm in from one paper edge, for reading the unprintable margin.
function marginRulers(width: number, height: number): DisplayItem[] {
  const ticks: PathOp[] = [];
  const labels: TextItem[] = [];
  const topX = 0.3 * width;
  const bottomX = 0.7 * width;
  const leftY = 0.3 * height;
  const rightY = 0.7 * height;
  for (let n = 0; n <= 10; n++) {
    ticks.push(
      ...segment(topX - 3, n, topX + 3, n),
      ...segment(bottomX - 3, height - n, bottomX + 3, height - n),
      ...segment(n, leftY - 3, n, leftY + 3),
      ...segment(width - n, rightY - 3, width - n, rightY + 3),
    );
    if (n >= 2 && n % 2 === 0) {
      const label = String(n);
      labels.push(
        text(topX + 4, n + 0.9, label, 1.8, GREY, "left"),
        text(bottomX + 4, height - n + 0.9, label, 1.8, GREY, "left"),
        text(n, leftY - 4, label, 1.8, GREY),
        text(width - n, rightY + 5.5, label, 1.8, GREY),
      );
    }
  }
  return [
    stroked(ticks, BLACK, 0.1),
    ...labels,
    text(topX, 14, "TOP margin ruler (mm)", 2, GREY),
    text(bottomX, height - 12.5, "BOTTOM margin ruler (mm)", 2, GREY),
    text(12, leftY + 1, "LEFT", 2, GREY, "left"),
    text(width - 12, rightY + 1, "RIGHT", 2, GREY, "right"),
  ];
}

const INSTRUCTIONS = [
  '1. Print at 100% / "Actual size" with no scaling and no borderless printing.',
  "2. Use a steel ruler in millimetres. Measure LINE X and LINE Y from A to their end ticks.",
  "3. Measure from the left paper edge to line Y (EDGE X) and from the top edge to line X (EDGE Y).",
  "4. Optional: on each margin ruler, note the smallest number whose line printed.",
  "5. Enter the numbers in Varnel > Calibrate. Your future prints will be corrected automatically.",
];

export interface CalibrationSheetInfo {
  /** The printer's display name, shown under the title. */
  printer?: string | null;
  date: Date;
}

/** The test sheet: two lines to measure, the edge distances, a square, a circle and margin rulers. */
export function calibrationSheet(width: number, height: number, info: CalibrationSheetInfo): PageDocument {
  const target = calibrationTargets(width, height);
  const subtitle = [paperName(width, height), info.printer || null, info.date.toLocaleDateString()]
    .filter((part): part is string => Boolean(part))
    .join(" · ");
  const cx = width / 2;
  const cy = height / 2;
  const items: DisplayItem[] = [
    ...measuredLines(width, height),
    text(cx, 17.5, `LINE X — measure from A to the end tick (should be ${target.lenX.toFixed(1)} mm)`, 2.6, BLACK),
    text(17.5, cy, `LINE Y — measure from A to the end tick (should be ${target.lenY.toFixed(1)} mm)`, 2.6, BLACK, "center", {
      rotation: -90,
    }),
    text(23, 27, "EDGE X: left paper edge to line Y (should be 20 mm)", 2.3, GREY, "left"),
    text(23, 31, "EDGE Y: top paper edge to line X (should be 20 mm)", 2.3, GREY, "left"),
    ...centreFigures(width, height, GREY),
    text(cx, cy - 52, "100 mm square", 2.4, GREY),
    text(cx, cy + 1, "2 in (50.8 mm) circle", 2.4, BLUE),
    text(cx, 42, "Varnel printer calibration", 5, BLACK, "center", { bold: true }),
    text(cx, 49, subtitle, 2.8, GREY),
    ...INSTRUCTIONS.map((line, i) => text(cx, height - 60 + i * 5.2, line, 2.6, BLACK)),
    ...marginRulers(width, height),
  ];
  return { width, height, items, title: SHEET_TITLE };
}

/** The check sheet: the same lines, to be printed with the correction applied and measured again. */
export function calibrationCheckSheet(width: number, height: number): PageDocument {
  const target = calibrationTargets(width, height);
  const cx = width / 2;
  const cy = height / 2;
  const items: DisplayItem[] = [
    ...measuredLines(width, height),
    ...centreFigures(width, height, BLACK),
    text(cx, cy - 52, "Should measure exactly 100 × 100 mm", 2.6, BLACK),
    text(cx, 42, CHECK_TITLE, 5, BLACK, "center", { bold: true }),
    text(
      cx,
      49,
      `Line X should be ${target.lenX.toFixed(1)} mm, line Y ${target.lenY.toFixed(1)} mm, and both lines 20 mm from the paper edges.`,
      2.6,
      GREY,
    ),
  ];
  return { width, height, items, title: CHECK_TITLE };
}

/** The test sheet dated today. */
export function calibrationSheetFor(width: number, height: number, printerDisplayName?: string | null): PageDocument {
  return calibrationSheet(width, height, { printer: printerDisplayName, date: new Date() });
}

export function calibrationCheckSheetFor(width: number, height: number): PageDocument {
  return calibrationCheckSheet(width, height);
}

export function calibrationPdf(
  documents: readonly PageDocument[],
  correction: CalibrationCorrection | null,
  title: string,
): Promise<Uint8Array> {
  return writePdf(documents, {
    dpi: CALIBRATION_DPI,
    jpegQuality: CALIBRATION_JPEG_QUALITY,
    calibration: correction,
    title,
  });
}

export type CalibrationSheetKind = "calibration" | "verify";

export interface PrintCalibrationSheetRequest {
  kind: CalibrationSheetKind;
  paperW: number;
  paperH: number;
  /** Printer name; empty or null means no printer was chosen, which always gives the PDF. */
  printer: string | null;
  /** Shown on the test sheet; "Any printer" when absent. */
  printerDisplayName?: string | null;
  /** The wizard's current correction, applied to the check sheet only. */
  correction: CalibrationCorrection | null;
  /** Open the sheet as a PDF instead of printing it. */
  asPdf: boolean;
}

/**
 * Prints the test sheet or the check sheet, or opens it as a PDF (asked for, no printer chosen,
 * or no printing host), and tells the user how it went. Resolves true when the sheet went out.
 */
export async function printCalibrationSheet(request: PrintCalibrationSheetRequest): Promise<boolean> {
  const calibrating = request.kind === "calibration";
  const document = calibrating
    ? calibrationSheetFor(request.paperW, request.paperH, request.printerDisplayName || "Any printer")
    : calibrationCheckSheetFor(request.paperW, request.paperH);
  const correction = calibrating ? null : request.correction;
  try {
    const platform = getPlatform();
    if (request.asPdf || !request.printer || platform.kind !== "desktop") {
      const bytes = await calibrationPdf([document], correction, calibrating ? SHEET_TITLE : CHECK_TITLE);
      await platform.viewPdf(bytes, calibrating ? "varnel-calibration.pdf" : "varnel-calibration-check.pdf");
      toast("info", "Opened the PDF", 'Print it at 100% / "Actual size" with scaling turned off.');
    } else {
      const prefs = useAppStore.getState().settings.printerPrefs[request.printer];
      await printPages(
        [document],
        {
          printer: request.printer,
          copies: 1,
          jobName: calibrating ? "Varnel calibration" : "Varnel calibration check",
          calibration: correction,
          extraOptions: prefs?.extraOptions ?? [],
        },
        { dpi: CALIBRATION_DPI, jpegQuality: CALIBRATION_JPEG_QUALITY },
      );
      toast("success", calibrating ? "Calibration sheet sent to the printer" : "Check sheet sent to the printer");
    }
    return true;
  } catch (failure) {
    toast("error", "Couldn't print the sheet", errorText(failure));
    return false;
  }
}

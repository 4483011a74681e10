// Test-only page code, bundled by the desktop tests and run inside the real program's page:
// a small layout with a photo imported through the host, printed with the shipped pipeline
// over the desktop platform. It is never part of the program's own bundle.
import { initPlatform } from "../../platform/platform";
import { importImage } from "../../projects/photoLibrary";
import { createProject, emptySlotContent, type SlotContent } from "../../projects/project";
import { makeTemplate } from "../../templates/template";
import type { CalibrationCorrection } from "../../output/calibrationMatrix";
import { printCalibrationSheet } from "../../output/calibrationSheets";
import { printLayout } from "../../output/printPipeline";

export interface PrintTestRequest {
  printer: string;
  copies: number;
  calibration: CalibrationCorrection | null;
}

/** A square PNG of one colour, made on a canvas. */
async function squarePhoto(color: string): Promise<Blob> {
  const canvas = document.createElement("canvas");
  canvas.width = 200;
  canvas.height = 200;
  const context = canvas.getContext("2d")!;
  context.fillStyle = color;
  context.fillRect(0, 0, 200, 200);
  return new Promise((resolve, reject) => canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("no PNG"))), "image/png"));
}

function filled(background: string | null, imageId: string | null = null): SlotContent {
  return { ...emptySlotContent(), background, imageId };
}

/**
 * Prints two 4 × 6 in sheets: sheet 1 has a red square at (10, 10) mm and a blue photo in a
 * circle at (55, 10) mm, both 40 mm; sheet 2 a green square. Answers the host's job id.
 */
export async function printTestLayout(request: PrintTestRequest): Promise<string | null> {
  await initPlatform();
  const { meta } = await importImage(await squarePhoto("#0000ff"), "blue.png");
  const template = makeTemplate({
    name: "E2E magnets",
    page: { width: 101.6, height: 152.4 },
    slots: [
      { id: "a", x: 10, y: 10, w: 40, h: 40, rotation: 0, shape: { kind: "rect" } },
      { id: "b", x: 55, y: 10, w: 40, h: 40, rotation: 0, shape: { kind: "circle" } },
    ],
  });
  const project = createProject(template, "E2E magnets");
  project.images = { [meta.id]: meta };
  project.pages = [
    { id: "pg1", contents: { a: filled("#ff0000"), b: filled(null, meta.id) } },
    { id: "pg2", contents: { a: filled("#00ff00") } },
  ];
  project.output = { ...project.output, cutLines: false, dpi: 300 };
  return printLayout(project, {
    printer: request.printer,
    copies: request.copies,
    jobName: project.name,
    calibration: request.calibration,
    extraOptions: ["print-color-mode=color"],
  });
}

/** The calibration wizard's check sheet on A4, printed with a correction; answers whether it went out. */
export async function printCheckSheet(printer: string, correction: CalibrationCorrection): Promise<boolean> {
  await initPlatform();
  return printCalibrationSheet({ kind: "verify", paperW: 210, paperH: 297, printer, correction, asPdf: false });
}

Object.assign(window, { __varnelPrintTestLayout: printTestLayout, __varnelPrintCheckSheet: printCheckSheet });

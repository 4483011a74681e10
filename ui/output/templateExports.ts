// Exports of a blank template (Designer and template library): its preview as PDF, PNG or
// SVG, and its cut lines as SVG.
import type { Template } from "../templates/template";
import { canvasToBlob, releaseCanvas } from "./canvas";
import { templatePreviewDocument, type PreviewFlags } from "./pageDocuments";
import { writePdf } from "./pdf";
import { renderPageToCanvas } from "./renderer";
import { pageDocumentSvg } from "./svgWriter";

export { templateCutSvg } from "./cutFiles";

const TEMPLATE_DPI = 150;

export function templatePdf(template: Template, flags: PreviewFlags): Promise<Uint8Array> {
  return writePdf([templatePreviewDocument(template, flags)], {
    dpi: TEMPLATE_DPI,
    jpegQuality: 0.9,
    title: `${template.name} template`,
  });
}

/** The preview as a PNG picture, on a transparent sheet or on white. */
export async function templatePng(template: Template, flags: PreviewFlags, dpi = TEMPLATE_DPI, transparent = true): Promise<Blob> {
  const canvas = await renderPageToCanvas(templatePreviewDocument(template, flags), dpi, {
    background: transparent ? null : "#ffffff",
  });
  try {
    return await canvasToBlob(canvas, "image/png");
  } finally {
    releaseCanvas(canvas);
  }
}

export function templateSvg(template: Template, flags: PreviewFlags): string {
  return pageDocumentSvg(templatePreviewDocument(template, flags));
}

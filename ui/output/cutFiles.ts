// Cut files for cutting machines: the cut outlines of a template or of one sheet of a layout,
// at real size in millimetres, as SVG (most cutters) or as ASCII DXF R12 (cutter software
// that cannot open SVG), and the names those files are saved under.
import type { ImageMeta } from "../projects/imageMeta";
import { contentOf, type Page, type Project } from "../projects/project";
import { slotCutPath } from "../templates/contourCut";
import { isContourShape } from "../templates/contourShapes";
import { sortByFillOrder } from "../templates/generator";
import type { Point } from "../templates/matrix";
import { flattenPath, transformPath, type PathOp } from "../templates/path";
import { shapePath } from "../templates/shapes";
import { slotsOfPage, slotTransform } from "../templates/slots";
import { pathToSvg } from "../templates/svgPath";
import type { Template } from "../templates/template";
import { formatNumber } from "../templates/units";
import { ensureOutlines } from "./ensureOutlines";
import { escapeXml, svgHeader } from "./svgWriter";

export { escapeXml };

/** The photos of a layout by id. */
export type ImageTable = Readonly<Record<string, ImageMeta>>;

export type CutFileType = "svg" | "dxf";

export interface CutLinesSvgOptions {
  /** Stroke colour of the cut lines; "#ff0000" when absent. */
  color?: string;
  /** The document title; the template's name when absent. */
  title?: string;
}

/** Each cubic curve becomes this many straight segments in a DXF polyline. */
const DXF_CURVE_SEGMENTS = 16;
/** A polyline whose last point lies this close to its first is already closed. */
const CLOSING_TOLERANCE_MM = 1e-6;
const DXF_LAYER = "CUT";

/**
 * The cut path of every slot in page millimetres, in fill order. With a page, contour slots
 * cut around their photos, and a contour slot whose photo is unknown has nothing to cut.
 */
export function cutPaths(template: Template, page?: Page | null, images?: ImageTable | null): PathOp[][] {
  const slots = sortByFillOrder(page ? slotsOfPage(template, page) : template.slots, template.fillOrder);
  const paths: PathOp[][] = [];
  for (const slot of slots) {
    let local: readonly PathOp[];
    if (page && isContourShape(slot.shape)) {
      const content = contentOf(page, slot.id);
      const imageId = content?.imageId;
      const meta = imageId && images && Object.hasOwn(images, imageId) ? images[imageId] : undefined;
      if (!meta) continue;
      local = slotCutPath(slot, content, meta, 0);
    } else {
      local = shapePath(slot.shape, slot.w, slot.h, 0);
    }
    paths.push(transformPath(local, slotTransform(slot)));
  }
  return paths;
}

/** The cut lines of a template, or of one sheet of a layout, as an SVG document. */
export function cutLinesSvg(
  template: Template,
  page?: Page | null,
  images?: ImageTable | null,
  options: CutLinesSvgOptions = {},
): string {
  const color = escapeXml(options.color ?? "#ff0000");
  const title = options.title ?? template.name;
  let svg = svgHeader(template.page.width, template.page.height);
  svg += `<title>${escapeXml(title)} \u2014 cut lines</title>\n`;
  svg += '<g id="cut-lines">\n';
  cutPaths(template, page, images).forEach((path, i) => {
    svg += `<path id="cut-${i + 1}" d="${pathToSvg(path)}" fill="none" stroke="${color}" stroke-width="0.1"/>\n`;
  });
  return svg + "</g>\n</svg>\n";
}

/** The cut lines of the blank template: every sheet of a slot template cuts the same. */
export function templateCutSvg(template: Template, options: CutLinesSvgOptions = {}): string {
  return cutLinesSvg(template, null, null, options);
}

/** Millimetres to 0.001, in the shortest decimal form. */
function dxfNumber(value: number): string {
  return formatNumber(value, 3);
}

function isClosingPoint(first: Point, last: Point): boolean {
  return Math.hypot(last.x - first.x, last.y - first.y) <= CLOSING_TOLERANCE_MM;
}

/**
 * The cut lines as ASCII DXF R12 on the layer "CUT": one closed polyline per sub-path, curves
 * as straight segments, y pointing up from the page's bottom left. Lines end with CR LF.
 */
export function cutLinesDxf(template: Template, page?: Page | null, images?: ImageTable | null): string {
  const { width, height } = template.page;
  // Group codes and values alternate, one per line.
  const lines: (string | number)[] = [
    0, "SECTION", 2, "HEADER",
    9, "$ACADVER", 1, "AC1009",
    9, "$INSUNITS", 70, 4,
    9, "$EXTMIN", 10, 0, 20, 0,
    9, "$EXTMAX", 10, dxfNumber(width), 20, dxfNumber(height),
    0, "ENDSEC",
    0, "SECTION", 2, "ENTITIES",
  ];
  for (const path of cutPaths(template, page, images)) {
    for (const polygon of flattenPath(path, DXF_CURVE_SEGMENTS)) {
      const points = polygon.length > 2 && isClosingPoint(polygon[0], polygon[polygon.length - 1]) ? polygon.slice(0, -1) : polygon;
      if (points.length < 2) continue;
      lines.push(0, "POLYLINE", 8, DXF_LAYER, 66, 1, 70, 1);
      for (const point of points) {
        lines.push(0, "VERTEX", 8, DXF_LAYER, 10, dxfNumber(point.x), 20, dxfNumber(height - point.y));
      }
      lines.push(0, "SEQEND", 8, DXF_LAYER);
    }
  }
  lines.push(0, "ENDSEC", 0, "EOF");
  return lines.join("\r\n") + "\r\n";
}

function hasContourSlot(project: Project): boolean {
  return project.pages.some((page) => slotsOfPage(project.template, page).some((slot) => isContourShape(slot.shape)));
}

/**
 * The cut files of a layout by file name. A layout without contour slots (or with no sheet
 * chosen) cuts every sheet alike, so it gets one file of the template; a contour layout gets
 * one file per chosen sheet, cut around the photos on it.
 */
export async function cutFiles(
  project: Project,
  sheets: readonly number[],
  type: CutFileType,
  base: string,
): Promise<Record<string, string>> {
  const template = project.template;
  if (sheets.length === 0 || !hasContourSlot(project)) {
    const text = type === "svg" ? templateCutSvg(template) : cutLinesDxf(template);
    return { [`${base}-cut.${type}`]: text };
  }
  const traced = await ensureOutlines(project);
  const files: Record<string, string> = {};
  for (const index of sheets) {
    const page = Number.isInteger(index) ? traced.pages[index] : undefined;
    if (!page) continue;
    const number = index + 1;
    files[`${base}-sheet-${number}-cut.${type}`] =
      type === "svg"
        ? cutLinesSvg(template, page, traced.images, { title: `${traced.name} \u2014 sheet ${number}` })
        : cutLinesDxf(template, page, traced.images);
  }
  return files;
}

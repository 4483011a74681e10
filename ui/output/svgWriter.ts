// SVG text of a page document at real size in millimetres (template previews), and the
// pieces every SVG output shares: the header and XML escaping.
import type { Matrix } from "../templates/matrix";
import { transformPath } from "../templates/path";
import { pathToSvg } from "../templates/svgPath";
import { formatNumber } from "../templates/units";
import type { DisplayItem, PageDocument, PathItem, RasterItem, TextItem } from "./pageDocument";

// Characters XML 1.0 cannot hold at all, even escaped: control characters other than tab,
// line feed and carriage return, unpaired surrogates, and U+FFFE and U+FFFF. A name pasted
// with one of them would otherwise make the whole file unreadable.
const NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
const XML_ENTITIES: Readonly<Record<string, string>> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

/** Text safe inside XML content and double-quoted attributes. */
export function escapeXml(text: string): string {
  return text.replace(NOT_XML, "").replace(/[&<>"]/g, (ch) => XML_ENTITIES[ch]);
}

/** The XML declaration and the opening svg tag of a page at real size in millimetres. */
export function svgHeader(width: number, height: number, namespaces = ""): string {
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n' +
    `<svg xmlns="http://www.w3.org/2000/svg"${namespaces} width="${width}mm" height="${height}mm" viewBox="0 0 ${width} ${height}">\n`
  );
}

/** Coordinates and lengths, to 4 decimals as in path data. */
function num(value: number): string {
  return formatNumber(value, 4);
}

function pathElement(item: PathItem): string {
  const path = item.matrix ? transformPath(item.path, item.matrix) : item.path;
  let attributes = ` d="${pathToSvg(path)}" fill="${escapeXml(item.fill ?? "none")}"`;
  const stroke = item.stroke;
  if (stroke) {
    attributes += ` stroke="${escapeXml(stroke.color)}" stroke-width="${num(stroke.width)}"`;
    if (stroke.dash && stroke.dash.length > 0) attributes += ` stroke-dasharray="${stroke.dash.map(num).join(" ")}"`;
  }
  return `<path${attributes}/>`;
}

const TEXT_ANCHORS: Readonly<Record<TextItem["align"], string>> = { left: "start", center: "middle", right: "end" };

function textElement(item: TextItem): string {
  const x = num(item.x);
  const y = num(item.y);
  let attributes =
    ` x="${x}" y="${y}" font-family="Helvetica, Arial, sans-serif" font-size="${num(item.size)}"` +
    ` fill="${escapeXml(item.color)}" text-anchor="${TEXT_ANCHORS[item.align] ?? "start"}"`;
  if (item.bold) attributes += ' font-weight="bold"';
  if (item.rotation) attributes += ` transform="rotate(${num(item.rotation)} ${x} ${y})"`;
  return `<text${attributes}>${escapeXml(item.text)}</text>`;
}

function matrixText(m: Matrix): string {
  return `matrix(${m.map(num).join(" ")})`;
}

function imageElement(item: RasterItem, href: string): string {
  const { box } = item;
  let attributes =
    ` xlink:href="${escapeXml(href)}" x="${num(box.x)}" y="${num(box.y)}" width="${num(box.w)}" height="${num(box.h)}"` +
    ` preserveAspectRatio="none" transform="${matrixText(item.matrix)}"`;
  if (item.opacity !== undefined) attributes += ` opacity="${num(item.opacity)}"`;
  return `<image${attributes}/>`;
}

/** One element per item; rasters that only draw themselves (photos, rendered text) have none. */
function itemElement(item: DisplayItem): string | null {
  switch (item.kind) {
    case "path":
      return pathElement(item);
    case "text":
      return textElement(item);
    case "raster":
      return item.href ? imageElement(item, item.href) : null;
  }
}

/** The page document as an SVG document; clips are not written. */
export function pageDocumentSvg(document: PageDocument): string {
  const { width, height } = document;
  let svg = svgHeader(width, height, ' xmlns:xlink="http://www.w3.org/1999/xlink"');
  svg += `<title>${escapeXml(document.title || "Varnel")}</title>\n`;
  if (document.background) {
    svg += `<rect x="0" y="0" width="${width}" height="${height}" fill="${escapeXml(document.background)}"/>\n`;
  }
  for (const item of document.items) {
    const element = itemElement(item);
    if (element) svg += element + "\n";
  }
  return svg + "</svg>\n";
}

// Standard paper sizes and the lookups that name a page size or find the paper of a size.

export type PaperRegion = "us" | "iso" | "other" | "photo";

export interface PaperSize {
  id: string;
  name: string;
  /** Millimetres, portrait. */
  width: number;
  height: number;
  /** The print system's media name. */
  media: string;
  /** The Windows paper-size code, where Windows has one. */
  dmPaper?: number;
  region: PaperRegion;
}

export interface PaperMatch {
  paper: PaperSize;
  landscape: boolean;
}

export const paperSizes: readonly PaperSize[] = [
  { id: "letter", name: "US Letter", width: 215.9, height: 279.4, media: "Letter", dmPaper: 1, region: "us" },
  { id: "legal", name: "US Legal", width: 215.9, height: 355.6, media: "Legal", dmPaper: 5, region: "us" },
  { id: "tabloid", name: "Tabloid / Ledger", width: 279.4, height: 431.8, media: "Tabloid", dmPaper: 3, region: "us" },
  { id: "a5", name: "A5", width: 148, height: 210, media: "A5", dmPaper: 11, region: "iso" },
  { id: "a4", name: "A4", width: 210, height: 297, media: "A4", dmPaper: 9, region: "iso" },
  { id: "a3", name: "A3", width: 297, height: 420, media: "A3", dmPaper: 8, region: "iso" },
  { id: "superb", name: "Super B / A3+ (13×19\")", width: 330.2, height: 482.6, media: "Custom.13x19in", region: "other" },
  { id: "4x6", name: "4×6\" Photo / Shipping", width: 101.6, height: 152.4, media: "4x6", region: "photo" },
  { id: "5x7", name: "5×7\" Photo", width: 127, height: 177.8, media: "5x7", region: "photo" },
  { id: "8x10", name: "8×10\" Photo", width: 203.2, height: 254, media: "8x10", region: "photo" },
];

export const paperById: Readonly<Record<string, PaperSize>> = Object.fromEntries(
  paperSizes.map((paper) => [paper.id, paper]),
);

/** The first paper within the tolerance of the size, either way up. */
export function matchPaper(width: number, height: number, tolerance = 1.5): PaperMatch | null {
  for (const paper of paperSizes) {
    if (Math.abs(paper.width - width) <= tolerance && Math.abs(paper.height - height) <= tolerance) {
      return { paper, landscape: false };
    }
    if (Math.abs(paper.height - width) <= tolerance && Math.abs(paper.width - height) <= tolerance) {
      return { paper, landscape: true };
    }
  }
  return null;
}

/** The paper whose proportions are nearest the size's, within a relative tolerance. */
export function matchPaperByAspect(width: number, height: number, tolerance = 0.012): PaperMatch | null {
  const ratio = width / height;
  let best: PaperMatch | null = null;
  let bestError = Infinity;
  for (const paper of paperSizes) {
    const p = paper.width / paper.height;
    const tries: [number, boolean][] = [
      [Math.abs(ratio - p) / p, false],
      [Math.abs(ratio - 1 / p) * p, true],
    ];
    for (const [error, landscape] of tries) {
      if (error <= tolerance && error < bestError) {
        best = { paper, landscape };
        bestError = error;
      }
    }
  }
  return best;
}

/** "A4", "US Letter (landscape)", or the size in inches and millimetres. */
export function paperName(width: number, height: number): string {
  const match = matchPaper(width, height, 0.6);
  if (match) return match.landscape ? `${match.paper.name} (landscape)` : match.paper.name;
  const inches = `${(width / 25.4).toFixed(2)}×${(height / 25.4).toFixed(2)}"`;
  return `Custom ${inches} (${width.toFixed(1)}×${height.toFixed(1)} mm)`;
}

/** The media name to ask the printer for; a custom size in millimetres, shorter side first. */
export function paperMediaName(width: number, height: number): string {
  const match = matchPaper(width, height, 0.6);
  if (match && !match.paper.media.startsWith("Custom.")) return match.paper.media;
  const shorter = Math.min(width, height).toFixed(2);
  const longer = Math.max(width, height).toFixed(2);
  return `Custom.${shorter}x${longer}mm`;
}

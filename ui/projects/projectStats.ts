// Figures about a layout for its panels and dialogs: how full it is, which photos are used
// how often, and which placements print below a resolution.
import { effectiveDpi as placedPhotoDpi } from "../output/slotDrawing";
import { slotsOfPage } from "../templates/slots";
import type { Slot } from "../templates/template";
import type { ImageMeta } from "./imageMeta";
import { contentOf, isContentEmpty, type ContentAdjust, type Project } from "./project";

export interface LowDpiPlacement {
  pageIndex: number;
  slotId: string;
  /** Photo pixels per inch on paper, not rounded. */
  dpi: number;
  imageName: string;
}

export interface ProjectStats {
  pages: number;
  /** The template's slot count. */
  slotsPerPage: number;
  /** Over every page's own slots. */
  filled: number;
  empty: number;
  lowDpi: LowDpiPlacement[];
  /** Image id → number of slots showing it. */
  usage: Record<string, number>;
}

/** A placed photo's pixels per inch on paper (the sheet renderer's placement decides it). */
export type EffectiveDpi = (slot: Slot, bleed: number, adjust: ContentAdjust, meta: ImageMeta) => number;

export const DEFAULT_LOW_DPI = 200;

/** The layout's figures; placements below `threshold` dpi (as `effectiveDpi` judges them) are listed. */
export function projectStats(
  project: Project,
  threshold = DEFAULT_LOW_DPI,
  effectiveDpi: EffectiveDpi = placedPhotoDpi,
): ProjectStats {
  const { template } = project;
  const stats: ProjectStats = {
    pages: project.pages.length,
    slotsPerPage: template.slots.length,
    filled: 0,
    empty: 0,
    lowDpi: [],
    usage: {},
  };
  project.pages.forEach((page, pageIndex) => {
    for (const slot of slotsOfPage(template, page)) {
      const content = contentOf(page, slot.id);
      if (!content || isContentEmpty(content)) {
        stats.empty++;
        continue;
      }
      stats.filled++;
      const imageId = content.imageId;
      if (!imageId) continue;
      stats.usage[imageId] = (stats.usage[imageId] ?? 0) + 1;
      const meta = Object.hasOwn(project.images, imageId) ? project.images[imageId] : undefined;
      if (!meta) continue;
      const dpi = effectiveDpi(slot, template.guides.bleed, content.adjust, meta);
      if (dpi < threshold) stats.lowDpi.push({ pageIndex, slotId: slot.id, dpi, imageName: meta.name });
    }
  });
  return stats;
}

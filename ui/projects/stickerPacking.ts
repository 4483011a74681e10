// What the layout functions need from the sticker packer, which lays photo stickers out on
// sheets by their outlines. The packer is handed in, so these functions stay testable and the
// packer can be swapped; the default one packs by outline on the occupancy grid.
import { packStickers } from "../templates/packStickers";
import type { Template } from "../templates/template";
import type { ImageMeta } from "./imageMeta";
import type { PlacedItem, SlotContent } from "./project";

/** A content to pack, with the photo it shows. */
export interface PackItem {
  content: SlotContent;
  image: ImageMeta;
}

export interface PackOutcome {
  /** Each sheet's slots with their contents. */
  sheets: PlacedItem[][];
  /** How many items fitted on no sheet. */
  unplaced: number;
}

export type StickerPacker = (
  template: Template,
  items: PackItem[],
  existingSheets: PlacedItem[][],
  images: Record<string, ImageMeta>,
  options?: Record<string, unknown>,
) => PackOutcome;

/** The packer used when none is given. */
export const defaultStickerPacker: StickerPacker = (template, items, existingSheets, images, options = {}) =>
  packStickers(template, items, existingSheets, images, { newSheets: options.newSheets !== false });

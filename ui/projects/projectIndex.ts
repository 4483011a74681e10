// The index of saved layouts (store key "projects-index"): one short entry per layout, newest
// first, enough for the home view to list them without reading every layout.
import { isRecord } from "../templates/normalise";
import { isContentEmpty, type Project } from "./project";

export const PROJECTS_INDEX_KEY = "projects-index";
export const MAX_INDEX_ENTRIES = 200;
const MAX_PREVIEW_IMAGES = 4;

/** The store key of a saved layout. */
export function projectKey(id: string): string {
  return `project-${id}`;
}

export interface ProjectIndexEntry {
  id: string;
  name: string;
  templateId: string;
  templateName: string;
  pages: number;
  /** Non-empty contents over all pages. */
  filled: number;
  slotsPerPage: number;
  updatedAt: number;
  /** Up to 4 distinct photo ids: those placed, in page and content order, then the bin's. */
  previewImages: string[];
}

export function indexEntry(project: Project): ProjectIndexEntry {
  const preview = new Set<string>();
  const show = (id: string | null) => {
    if (id && preview.size < MAX_PREVIEW_IMAGES) preview.add(id);
  };
  let filled = 0;
  for (const page of project.pages) {
    for (const content of Object.values(page.contents)) {
      if (!isContentEmpty(content)) filled++;
      show(content.imageId);
    }
  }
  for (const entry of project.bin) show(entry.imageId);
  return {
    id: project.id,
    name: project.name,
    templateId: project.template.id,
    templateName: project.template.name,
    pages: project.pages.length,
    filled,
    slotsPerPage: project.template.slots.length,
    updatedAt: project.updatedAt,
    previewImages: [...preview],
  };
}

/** The index with `entry` first and any older entry of that layout removed, cut to 200. */
export function withIndexEntry(index: readonly ProjectIndexEntry[], entry: ProjectIndexEntry): ProjectIndexEntry[] {
  return [entry, ...index.filter((other) => other.id !== entry.id)].slice(0, MAX_INDEX_ENTRIES);
}

/** The stored index, newest first; anything that is not a list of entries with an id reads as none. */
export function readIndex(stored: unknown): ProjectIndexEntry[] {
  if (!Array.isArray(stored)) return [];
  const entries = stored.filter((entry): entry is ProjectIndexEntry => isRecord(entry) && typeof entry.id === "string");
  const time = (entry: ProjectIndexEntry) => (typeof entry.updatedAt === "number" ? entry.updatedAt : 0);
  return entries.sort((a, b) => time(b) - time(a));
}

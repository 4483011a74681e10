// The open layout of the Layout view with its sheet, selections, zoom, undo history and the
// index of saved layouts. Every change to the layout goes through `mutate`: an immutable
// update that stamps `updatedAt`, records an undo step and schedules the autosave.
import { freeze, produce } from "immer";
import { create } from "zustand";
import { debounced, flushBeforePageGoes } from "../app/debouncedWrite";
import { deepClone, errorText } from "../app/helpers";
import { toast, useAppStore } from "../app/store";
import { createCoalescer, pushFuture, pushPast } from "../app/undoHistory";
import { getPlatform } from "../platform/platform";
import { isPackTemplate, slotsOfPage } from "../templates/slots";
import type { Template, TextStyle, TurnMode } from "../templates/template";
import { useTemplateStore } from "../templates/userTemplates";
import { fillPages, repackPages } from "./fillPages";
import type { TraceOptions } from "./imageMeta";
import { renderMergePattern } from "./mergePattern";
import { registerImage } from "./photoLibrary";
import { addPhotoFiles, autoFillBin, setPhotoTrace, traceLayoutOutlines, type AddFilesOptions } from "./projectPhotos";
import {
  clampPageIndex,
  contentOf,
  createPage,
  createProject,
  emptySlotContent,
  isContentEmpty,
  makeSlotContent,
  pageFromSheet,
  placedItems,
  MAX_NAME_LENGTH,
  type MergeData,
  type OutputDpi,
  type Project,
  type ProjectOutput,
  type SlotContent,
} from "./project";
import { PROJECTS_INDEX_KEY, indexEntry, projectKey, readIndex, withIndexEntry, type ProjectIndexEntry } from "./projectIndex";
import { setLayoutOpener } from "./projectPackage";
import { applyTemplateToProject, reflowProject } from "./reflow";
import { defaultStickerPacker } from "./stickerPacking";
import { diffTemplateText, liftBlankTextStyles, setDefaultTextStyle, setSlotTextStyle } from "./textStyle";

export type { ProjectIndexEntry } from "./projectIndex";

export const UNDO_DEPTH = 120;
export const AUTOSAVE_DELAY_MS = 1200;
export const MIN_ZOOM = 0.1;
export const MAX_ZOOM = 8;
const MAX_QUANTITY = 9999;
const MAX_STICKER_SIZE = 2000;
const MAX_PAGE_FILL = 500;
const OUTPUT_DPIS: readonly number[] = [150, 200, 300, 450, 600];

export interface MutateOptions {
  /** false: no undo step, and the redo list stays. */
  history?: boolean;
  /** Edits with the same key in quick succession are one undo step. */
  coalesce?: string;
}

/** A change made on a draft of the layout; its return value is ignored. */
export type LayoutChange = (draft: Project) => unknown;

export type SelectMode = "replace" | "add" | "toggle";

export interface ProjectStore {
  project: Project | null;
  page: number;
  selection: string[];
  binSelection: string[];
  zoom: number;
  fitZoom: boolean;
  past: Project[];
  future: Project[];
  dirty: boolean;
  savedAt: number;
  index: ProjectIndexEntry[];

  loadIndex(): Promise<void>;
  newProject(template: Template, name?: string): void;
  openProject(project: Project): void;
  openSaved(id: string): Promise<void>;
  deleteSaved(id: string): Promise<void>;
  closeProject(): void;
  mutate(change: LayoutChange, options?: MutateOptions): void;
  undo(): void;
  redo(): void;

  setPage(index: number): void;
  addPage(): void;
  duplicatePage(index: number): void;
  deletePage(index: number): void;
  clearPage(index: number): void;
  select(ids: string[], mode?: SelectMode): void;
  selectAll(): void;
  setBinSelection(ids: string[]): void;
  setZoom(value: number, fit?: boolean): void;

  addFiles(files: File[], options?: AddFilesOptions): Promise<string[]>;
  setQuantity(imageId: string, n: number): void;
  setBinSize(imageId: string, size: number): void;
  setStickerSize(slotIds: string[], size: number): void;
  repack(pageIndices?: number[]): void;
  setPackTurn(turn: TurnMode): void;
  traceOutlines(): Promise<void>;
  setTrace(imageId: string, options: TraceOptions, key?: string): Promise<void>;
  removeFromBin(imageIds: string[]): void;
  autoFill(mode: "empty" | "replace"): Promise<void>;

  assign(slotId: string, imageId: string, page?: number): void;
  fillPageWith(imageId: string, onlyEmpty?: boolean): void;
  fillSelectionWith(imageId: string): void;
  moveContent(fromSlot: string, toSlot: string, copy?: boolean): void;
  updateContents(slotIds: string[], change: (content: SlotContent) => SlotContent, key?: string): void;
  setShapeText(slotIds: string[], partial: Partial<TextStyle>, key?: string): void;
  setTemplateText(style: TextStyle): void;
  clearSlots(slotIds: string[]): void;

  setTemplate(template: Template): void;
  applyTemplateEdit(template: Template): void;
  setOutput(partial: Partial<ProjectOutput>): void;
  rename(name: string): void;
  setMerge(merge: MergeData | null): void;
  applyMerge(mode: "empty" | "replace"): number;
}

/** The index of the current sheet: `page` clamped to the layout's pages, 0 without a layout. */
export function currentPageIndex(state: Pick<ProjectStore, "project" | "page">): number {
  return clampPageIndex(state.project, state.page);
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

const coalescer = createCoalescer();
// Whether `index` holds the stored index: written before it was read, it would drop every
// other layout from the list.
let indexLoaded = false;
const autosave = debounced(AUTOSAVE_DELAY_MS, saveOpenLayout);

/**
 * Carries a text-style edit of the layout's template over to the user's own template of the
 * same id. Built-in templates are never changed, and a template swapped for another (undoing
 * a change of template) is no text edit.
 */
function passTextChange(before: Template, after: Template): void {
  if (before === after || before.id !== after.id) return;
  const templates = useTemplateStore.getState();
  const own = templates.user.find((template) => template.id === after.id);
  if (!own) return;
  const changed = diffTemplateText(own, before, after);
  if (changed) templates.save(changed);
}

/** What opening a layout resets: sheet, selections and history. */
function openedState(project: Project | null) {
  coalescer.clear();
  return { project, page: 0, selection: [], binSelection: [], past: [], future: [], fitZoom: true };
}

export const useProjectStore = create<ProjectStore>()((set, get) => {
  /** `mutate` on the current sheet: the change gets the draft and the sheet's index. */
  function onCurrentPage(change: (draft: Project, index: number) => void, options?: MutateOptions): void {
    const index = currentPageIndex(get());
    get().mutate((draft) => change(draft, index), options);
  }

  return {
    project: null,
    page: 0,
    selection: [],
    binSelection: [],
    zoom: 1,
    fitZoom: true,
    past: [],
    future: [],
    dirty: false,
    savedAt: 0,
    index: [],

    async loadIndex() {
      const index = readIndex(await getPlatform().readJson(PROJECTS_INDEX_KEY));
      indexLoaded = true;
      set({ index });
    },

    newProject(template, name) {
      void autosave.flush();
      const project = createProject(template, name);
      const { settings, setView } = useAppStore.getState();
      if (OUTPUT_DPIS.includes(settings.defaultDpi)) project.output.dpi = settings.defaultDpi as OutputDpi;
      if (settings.jpegQuality > 0.3 && settings.jpegQuality <= 1) project.output.jpegQuality = settings.jpegQuality;
      useTemplateStore.getState().markUsed(template.id);
      set({ ...openedState(freeze(project, true)), dirty: true });
      autosave.schedule();
      setView("workspace");
    },

    openProject(project) {
      // The layout being replaced keeps the edits of the last moments.
      void autosave.flush();
      for (const meta of Object.values(project.images)) registerImage(meta);
      const opened = freeze(project, true);
      let lifted = false;
      const result = produce(opened, (draft) => {
        lifted = liftBlankTextStyles(draft);
      });
      set({ ...openedState(result), dirty: lifted });
      if (lifted) {
        passTextChange(opened.template, result.template);
        autosave.schedule();
      }
      useAppStore.getState().setView("workspace");
    },

    async openSaved(id) {
      // Written first, so reopening the open layout reads its latest edits.
      await autosave.flush();
      const stored = await getPlatform().readJson<Project>(projectKey(id));
      if (!stored || typeof stored !== "object") {
        toast("error", "Project not found", "It may have been deleted.");
        set({ index: get().index.filter((entry) => entry.id !== id) });
        return;
      }
      get().openProject(stored);
    },

    async deleteSaved(id) {
      if (get().project?.id === id) {
        // Its pending autosave must not write the layout back.
        autosave.cancel();
        set({ ...openedState(null), dirty: false });
      }
      const platform = getPlatform();
      await platform.deleteJson(projectKey(id));
      if (!indexLoaded) await get().loadIndex();
      const index = get().index.filter((entry) => entry.id !== id);
      set({ index });
      await platform.writeJson(PROJECTS_INDEX_KEY, index);
    },

    closeProject() {
      void autosave.flush();
      coalescer.clear();
      set({ project: null, selection: [], past: [], future: [], dirty: false });
    },

    mutate(change, options = {}) {
      const { project, past, future } = get();
      if (!project) return;
      const changed = produce(project, (draft) => {
        change(draft);
      });
      if (changed === project) return;
      const now = Date.now();
      const next = produce(changed, (draft) => {
        draft.updatedAt = now;
      });
      const history = options.history !== false;
      const joined = coalescer.edit(options.coalesce, now);
      set({
        project: next,
        past: history && !joined ? pushPast(past, project, UNDO_DEPTH) : past,
        future: history ? [] : future,
        dirty: true,
      });
      autosave.schedule();
    },

    undo() {
      const { project, past, future, page } = get();
      if (!project || past.length === 0) return;
      const restored = stamped(past[past.length - 1]);
      coalescer.clear();
      set({
        project: restored,
        past: past.slice(0, -1),
        future: pushFuture(future, project, UNDO_DEPTH),
        page: clampPageIndex(restored, page),
        dirty: true,
      });
      passTextChange(project.template, restored.template);
      autosave.schedule();
    },

    redo() {
      const { project, past, future, page } = get();
      if (!project || future.length === 0) return;
      const restored = stamped(future[0]);
      coalescer.clear();
      set({
        project: restored,
        past: pushPast(past, project, UNDO_DEPTH),
        future: future.slice(1),
        page: clampPageIndex(restored, page),
        dirty: true,
      });
      passTextChange(project.template, restored.template);
      autosave.schedule();
    },

    setPage(index) {
      set({ page: clampPageIndex(get().project, index), selection: [] });
    },

    addPage() {
      if (!get().project) return;
      get().mutate((draft) => {
        draft.pages.push(createPage());
      });
      set({ page: get().project!.pages.length - 1, selection: [] });
    },

    duplicatePage(index) {
      const project = get().project;
      if (!project || !project.pages[index]) return;
      get().mutate((draft) => {
        const copy = { ...deepClone(project.pages[index]), id: createPage().id };
        draft.pages.splice(index + 1, 0, copy);
      });
      // Another sheet is shown: a selection kept from the old one could name stickers the new
      // sheet does not have, and filling it would leave contents without a slot.
      set({ page: index + 1, selection: [] });
    },

    deletePage(index) {
      const project = get().project;
      if (!project || !project.pages[index]) return;
      if (project.pages.length === 1) {
        get().clearPage(0);
      } else {
        get().mutate((draft) => {
          draft.pages.splice(index, 1);
        });
        set({ page: clampPageIndex(get().project, index) });
      }
      set({ selection: [] });
    },

    clearPage(index) {
      get().mutate((draft) => {
        const page = draft.pages[index];
        if (!page) return;
        page.contents = {};
        if (isPackTemplate(draft.template)) page.slots = [];
      });
    },

    select(ids, mode = "replace") {
      if (mode === "replace") {
        set({ selection: [...new Set(ids)] });
        return;
      }
      const selection = new Set(get().selection);
      for (const id of ids) {
        if (mode === "add") selection.add(id);
        else if (selection.has(id)) selection.delete(id);
        else selection.add(id);
      }
      set({ selection: [...selection] });
    },

    selectAll() {
      const { project } = get();
      if (!project) return;
      const page = project.pages[currentPageIndex(get())];
      set({ selection: slotsOfPage(project.template, page).map((slot) => slot.id) });
    },

    setBinSelection(ids) {
      set({ binSelection: [...ids] });
    },

    setZoom(value, fit = false) {
      const zoom = Number.isFinite(value) ? clamp(value, MIN_ZOOM, MAX_ZOOM) : get().zoom;
      set({ zoom, fitZoom: fit });
    },

    addFiles(files, options) {
      return addPhotoFiles({ get, set }, files, options);
    },

    setQuantity(imageId, n) {
      if (!Number.isFinite(n)) return;
      const quantity = clamp(Math.round(n), 0, MAX_QUANTITY);
      get().mutate(
        (draft) => {
          for (const entry of draft.bin) if (entry.imageId === imageId) entry.quantity = quantity;
        },
        { coalesce: `qty-${imageId}` },
      );
    },

    setBinSize(imageId, size) {
      get().mutate(
        (draft) => {
          for (const entry of draft.bin) {
            if (entry.imageId !== imageId) continue;
            if (size > 0) entry.size = Math.min(MAX_STICKER_SIZE, size);
            else delete entry.size;
          }
        },
        { coalesce: `size-${imageId}` },
      );
    },

    setStickerSize(slotIds, size) {
      onCurrentPage((draft, index) => {
        const page = draft.pages[index];
        for (const id of slotIds) {
          const content = contentOf(page, id);
          if (!content) continue;
          if (size > 0) content.size = Math.min(MAX_STICKER_SIZE, size);
          else delete content.size;
        }
        repackPages(draft, [index]);
      });
      set({ selection: [] });
    },

    repack(pageIndices) {
      get().mutate((draft) => {
        repackPages(draft, pageIndices);
      });
      set({ selection: [] });
    },

    setPackTurn(turn) {
      if (!get().project?.template.generator) return;
      get().mutate((draft) => {
        draft.template.generator!.turn = turn;
        repackPages(draft);
      });
      set({ selection: [] });
    },

    traceOutlines() {
      return traceLayoutOutlines({ get, set });
    },

    setTrace(imageId, options, key) {
      return setPhotoTrace({ get, set }, imageId, options, key);
    },

    removeFromBin(imageIds) {
      const removed = new Set(imageIds);
      get().mutate((draft) => {
        draft.bin = draft.bin.filter((entry) => !removed.has(entry.imageId));
        for (const page of draft.pages) {
          for (const content of Object.values(page.contents)) {
            if (content.imageId && removed.has(content.imageId)) content.imageId = null;
          }
        }
        for (const id of removed) delete draft.images[id];
      });
      set({ binSelection: get().binSelection.filter((id) => !removed.has(id)) });
    },

    autoFill(mode) {
      return autoFillBin({ get, set }, mode);
    },

    assign(slotId, imageId, page) {
      const index = page ?? currentPageIndex(get());
      get().mutate((draft) => {
        const target = draft.pages[index];
        if (target) target.contents[slotId] = makeSlotContent({ imageId }, contentOf(target, slotId));
      });
    },

    fillPageWith(imageId, onlyEmpty = true) {
      const project = get().project;
      if (!project) return;
      const index = currentPageIndex(get());
      const page = project.pages[index];
      const { template } = project;
      if (isPackTemplate(template)) {
        const meta = Object.hasOwn(project.images, imageId) ? project.images[imageId] : undefined;
        const gen = template.generator;
        if (!meta || !gen) return;
        const area = template.page.width * template.page.height;
        const count = Math.min(MAX_PAGE_FILL, Math.ceil(area / Math.max(25, gen.itemW * gen.itemH * 0.25)));
        const items = Array.from({ length: count }, () => ({ content: makeSlotContent({ imageId }), image: meta }));
        const kept = onlyEmpty ? placedItems(template, page) : [];
        const sheet = defaultStickerPacker(template, items, [kept], project.images, { newSheets: false }).sheets[0];
        if (!sheet || sheet.length === 0) return;
        get().mutate((draft) => {
          draft.pages[index] = pageFromSheet(sheet, page.id);
        });
        return;
      }
      get().mutate((draft) => {
        const target = draft.pages[index];
        for (const slot of template.slots) {
          const content = contentOf(page, slot.id);
          if (onlyEmpty && !isContentEmpty(content)) continue;
          target.contents[slot.id] = makeSlotContent({ imageId }, content);
        }
      });
    },

    fillSelectionWith(imageId) {
      const { selection } = get();
      onCurrentPage((draft, index) => {
        const page = draft.pages[index];
        for (const id of selection) page.contents[id] = makeSlotContent({ imageId }, contentOf(page, id));
      });
    },

    moveContent(fromSlot, toSlot, copy = false) {
      const project = get().project;
      if (!project || isPackTemplate(project.template) || fromSlot === toSlot) return;
      const before = project.pages[currentPageIndex(get())];
      const source = contentOf(before, fromSlot);
      const target = contentOf(before, toSlot);
      onCurrentPage((draft, index) => {
        const page = draft.pages[index];
        if (copy) {
          if (source) page.contents[toSlot] = deepClone(source);
          return;
        }
        if (source) page.contents[toSlot] = source;
        else delete page.contents[toSlot];
        if (target) page.contents[fromSlot] = target;
        else delete page.contents[fromSlot];
      });
      set({ selection: [toSlot] });
    },

    updateContents(slotIds, change, key) {
      const project = get().project;
      if (!project) return;
      const before = project.pages[currentPageIndex(get())];
      onCurrentPage(
        (draft, index) => {
          const page = draft.pages[index];
          for (const id of slotIds) page.contents[id] = change(deepClone(contentOf(before, id) ?? emptySlotContent()));
        },
        { coalesce: key },
      );
    },

    setShapeText(slotIds, partial, key) {
      const before = get().project?.template;
      get().mutate((draft) => setSlotTextStyle(draft, slotIds, partial), { coalesce: key });
      const after = get().project?.template;
      if (before && after) passTextChange(before, after);
    },

    setTemplateText(style) {
      const before = get().project?.template;
      get().mutate((draft) => setDefaultTextStyle(draft, style));
      const after = get().project?.template;
      if (before && after) passTextChange(before, after);
    },

    clearSlots(slotIds) {
      const cleared = new Set(slotIds);
      onCurrentPage((draft, index) => {
        const page = draft.pages[index];
        for (const id of cleared) delete page.contents[id];
        if (isPackTemplate(draft.template) && page.slots) page.slots = page.slots.filter((slot) => !cleared.has(slot.id));
      });
      set({ selection: get().selection.filter((id) => !cleared.has(id)) });
    },

    setTemplate(template) {
      if (!get().project) return;
      get().mutate((draft) => reflowProject(draft, template));
      useTemplateStore.getState().markUsed(template.id);
      set({ page: 0, selection: [], fitZoom: true });
    },

    applyTemplateEdit(template) {
      get().mutate((draft) => applyTemplateToProject(draft, template));
      set({ selection: [] });
    },

    setOutput(partial) {
      get().mutate((draft) => {
        Object.assign(draft.output, partial);
      });
    },

    rename(name) {
      const cut = name.slice(0, MAX_NAME_LENGTH);
      get().mutate(
        (draft) => {
          draft.name = cut.trim() === "" ? "Untitled" : cut;
        },
        { coalesce: "rename" },
      );
    },

    setMerge(merge) {
      get().mutate((draft) => {
        draft.merge = merge === null ? null : deepClone(merge);
      });
    },

    applyMerge(mode) {
      const merge = get().project?.merge;
      if (!merge) return 0;
      const labels = merge.rows.map((row) => renderMergePattern(merge.pattern, row)).filter((text) => text.trim() !== "");
      get().mutate((draft) => fillPages(draft, labels.map((text) => ({ text })), { mode, startPage: 0 }));
      set({ page: 0 });
      return labels.length;
    },
  };
});

/** A restored undo step counts as a change: it carries the time it was restored. */
function stamped(project: Project): Project {
  return produce(project, (draft) => {
    draft.updatedAt = Date.now();
  });
}

/**
 * Writes the open layout and then the index with its entry first. A failed layout write
 * leaves everything as it was (the next change tries again).
 */
async function saveOpenLayout(): Promise<void> {
  const project = useProjectStore.getState().project;
  if (!project) return;
  const platform = getPlatform();
  try {
    await platform.writeJson(projectKey(project.id), project);
  } catch (error) {
    toast("error", "Autosave failed", errorText(error));
    return;
  }
  if (!indexLoaded) {
    try {
      await useProjectStore.getState().loadIndex();
    } catch (error) {
      toast("error", "Autosave failed", errorText(error));
      return;
    }
  }
  const state = useProjectStore.getState();
  const index = withIndexEntry(state.index, indexEntry(project));
  // Another layout may be open by now (this save was flushed as it opened): its state stays.
  const sameLayout = state.project?.id === project.id;
  useProjectStore.setState({
    index,
    ...(sameLayout ? { savedAt: Date.now() } : {}),
    ...(state.project === project ? { dirty: false } : {}),
  });
  try {
    await platform.writeJson(PROJECTS_INDEX_KEY, index);
  } catch (error) {
    toast("error", "Autosave failed", errorText(error));
  }
}

/** Writes the pending autosave now; nothing to do when none is pending. */
export function flushProjectAutosave(): Promise<void> {
  return autosave.flush();
}

flushBeforePageGoes(flushProjectAutosave);
setLayoutOpener((project) => useProjectStore.getState().openProject(project));
